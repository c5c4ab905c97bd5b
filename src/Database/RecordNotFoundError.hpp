// The error of a write addressed by key that found no row to change.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "Database/Value.hpp"

namespace vorn::db {

class RecordNotFoundError : public std::runtime_error {
 public:
  // Describes itself as: Key not found in table meeting: [id:"abc"]
  RecordNotFoundError(std::string_view table, std::string_view keyColumn, const Value& key);

  const std::string& table() const { return table_; }

 private:
  std::string table_;
};

}  // namespace vorn::db
