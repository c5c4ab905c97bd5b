// The error of a record write whose point in time the stored date text cannot hold.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "VornStore/DateText.hpp"

namespace vorn {

class UnstorableDateError : public std::domain_error {
 public:
  // Describes itself as: column "createdAt" cannot hold the date inf (seconds since 2001-01-01 UTC): the stored
  // date text holds only finite points in time in the years 1 to 9999
  UnstorableDateError(std::string_view column, Date date);

  const std::string& column() const { return column_; }
  Date date() const { return date_; }

 private:
  std::string column_;
  Date date_;
};

}  // namespace vorn
