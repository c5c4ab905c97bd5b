// Errors of rows that cannot become records; unlike database errors they show the row and the arguments.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace vorn::db {

class Row;

class RowDecodingError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;

  // The column holds NULL or a value that cannot be the field: "could not decode String from database value ...".
  static RowDecodingError valueMismatch(std::string_view typeWord, const Row& row, int columnIndex);
  // The row lacks the column of a required field.
  static RowDecodingError columnNotFound(std::string_view fieldName, const Row& row);
  // The row lacks the column of a field decoded from JSON.
  static RowDecodingError keyNotFound(std::string_view key, const Row& row);
  // The column of a field decoded from JSON holds NULL.
  static RowDecodingError missingData(std::string_view key, const Row& row);
  // The column of a field decoded from JSON holds something the JSON reader refuses.
  static RowDecodingError dataCorrupted(std::string_view key, std::string_view reason, const Row& row);
};

}  // namespace vorn::db
