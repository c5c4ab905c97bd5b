// Writing row images: inserts, and updates by key of the columns that the table has.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Database/Connection.hpp"
#include "Database/Statement.hpp"
#include "VornStore/Models.hpp"

namespace vorn {

// Inserts row images into one table, preparing the statement once for images with the same columns.
class RowInserter {
 public:
  RowInserter(db::Connection& connection, std::string_view table);

  // Inserts every column of the image; returns the new row id.
  std::int64_t insert(const RowImage& image);

 private:
  bool isPreparedFor(const RowImage& image) const;

  db::Connection* connection_;
  std::string table_;
  std::vector<std::string> columns_;
  std::optional<db::Statement> statement_;
};

// Inserts every column of a row image into a table; returns the new row id.
std::int64_t insertRow(db::Connection& connection, std::string_view table, const RowImage& image);

// Sets every column of the image except `keyColumn`, as far as the table has it (names matched ignoring case),
// on the row whose `keyColumn` equals the image's value there. Returns how many rows the statement changed.
std::int64_t updateRow(db::Connection& connection, std::string_view table, const RowImage& image,
                       std::string_view keyColumn);

}  // namespace vorn
