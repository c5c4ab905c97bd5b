// Descriptions of row-decoding failures.
#include "Database/RowDecodingError.hpp"

#include "Database/Row.hpp"

namespace vorn::db {

namespace {

// Wraps the name in double quotes as it is, with no escaping: id becomes "id"; the reserve covers
// the two added quotes.
std::string quotedName(std::string_view name) {
  std::string quoted;
  quoted.reserve(name.size() + 2);
  quoted.append(1, '"').append(name).append(1, '"');
  return quoted;
}

// The "row: ..., sql: `...`, arguments: [...]" parts shared by every description.
std::string context(const Row& row) {
  // row.description() reads every column, so this must run while the statement still sits on the
  // failing row.
  return "row: " + row.description() + ", sql: `" + row.sql() + "`, arguments: " + describeArguments(row.arguments());
}

// Gives the shape shared by keyNotFound, missingData and dataCorrupted: could not decode key "k":
// reason - row: ..., sql: `...`, arguments: [...].
RowDecodingError keyError(std::string_view key, std::string_view reason, const Row& row) {
  return RowDecodingError("could not decode key " + quotedName(key) + ": " + std::string(reason) + " - " + context(row));
}

}  // namespace

// For typeWord String and column 2 named title, the text reads: could not decode String from
// database value ... - column: "title", column index: 2, row: ...
RowDecodingError RowDecodingError::valueMismatch(std::string_view typeWord, const Row& row, int columnIndex) {
  return RowDecodingError("could not decode " + std::string(typeWord) + " from database value " +
                          row.value(columnIndex).description() + " - column: " + quotedName(row.columnName(columnIndex)) +
                          ", column index: " + std::to_string(columnIndex) + ", " + context(row));
}

RowDecodingError RowDecodingError::columnNotFound(std::string_view fieldName, const Row& row) {
  return RowDecodingError("column not found: " + quotedName(fieldName) + " - " + context(row));
}

RowDecodingError RowDecodingError::keyNotFound(std::string_view key, const Row& row) {
  return keyError(key, "No available prefetched rows hold a column named " + quotedName(key), row);
}

RowDecodingError RowDecodingError::missingData(std::string_view key, const Row& row) {
  return keyError(key, "Missing Data: the column holds NULL", row);
}

RowDecodingError RowDecodingError::dataCorrupted(std::string_view key, std::string_view reason, const Row& row) {
  return keyError(key, "Data Corrupted: " + std::string(reason), row);
}

}  // namespace vorn::db
