// A view of the current row of a stepped statement: column names, values and lookup by name.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Database/Value.hpp"

namespace vorn::db {

class Statement;

// The storage class of one column value, as SQLite reports it.
enum class ColumnType { integer, real, text, blob, null };

class Row {
 public:
  explicit Row(const Statement& statement);

  int columnCount() const;
  const std::string& columnName(int index) const;

  // Returns the index of the leftmost column whose name equals `name` ignoring case, if any.
  std::optional<int> indexOf(std::string_view name) const;

  // The type SQLite gives the column's value.
  ColumnType type(int index) const;
  bool isNull(int index) const;

  // The column as sqlite3_column_text gives it: numbers as decimal text, blobs as their bytes.
  std::string_view rawText(int index) const;
  // The column as sqlite3_column_double / sqlite3_column_int64 give it.
  double real(int index) const;
  std::int64_t integer(int index) const;

  // A copy of the column's value.
  Value value(int index) const;

  // Renders the row as "[name:value name:value]".
  std::string description() const;
  // The statement text, trimmed as error texts show it, and its arguments.
  std::string sql() const;
  const std::vector<Value>& arguments() const;

 private:
  const Statement* statement_;
};

}  // namespace vorn::db
