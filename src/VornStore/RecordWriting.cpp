// Row images become INSERT and UPDATE statements with every value bound as an argument.
#include "VornStore/RecordWriting.hpp"

#include <algorithm>
#include <stdexcept>

#include "Text/Text.hpp"

namespace vorn {

namespace {

std::string quotedIdentifier(std::string_view name) {
  std::string quoted = "\"";
  for (char c : name) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

// The table's column names as the database holds them now, lower-cased.
std::vector<std::string> foldedTableColumns(const db::Connection& connection, std::string_view table) {
  db::Statement probe = connection.prepare("SELECT * FROM " + quotedIdentifier(table) + " LIMIT 0");
  // Preparing uses the schema this connection read last; only a step checks it against the file, and
  // compiles the probe again when another connection has changed the table since.
  probe.step();
  std::vector<std::string> columns;
  for (int i = 0; i < probe.columnCount(); ++i) columns.push_back(text::lowercased(probe.columnName(i)));
  return columns;
}

}  // namespace

RowInserter::RowInserter(db::Connection& connection, std::string_view table)
    : connection_(&connection), table_(table) {}

bool RowInserter::isPreparedFor(const RowImage& image) const {
  return statement_ && std::equal(image.begin(), image.end(), columns_.begin(), columns_.end(),
                                  [](const auto& pair, const std::string& column) { return pair.first == column; });
}

std::int64_t RowInserter::insert(const RowImage& image) {
  if (!isPreparedFor(image)) {
    std::string columns, placeholders;
    columns_.clear();
    for (const auto& [column, value] : image) {
      if (!columns_.empty()) columns += ", ", placeholders += ", ";
      columns += quotedIdentifier(column);
      placeholders += "?";
      columns_.push_back(column);
    }
    statement_.reset();
    statement_.emplace(connection_->prepare("INSERT INTO " + quotedIdentifier(table_) + " (" + columns +
                                            ") VALUES (" + placeholders + ")"));
  }
  std::vector<db::Value> values;
  values.reserve(image.size());
  for (const auto& pair : image) values.push_back(pair.second);
  statement_->bind(std::move(values));
  statement_->step();
  return connection_->lastInsertRowid();
}

std::int64_t insertRow(db::Connection& connection, std::string_view table, const RowImage& image) {
  return RowInserter(connection, table).insert(image);
}

std::int64_t updateRow(db::Connection& connection, std::string_view table, const RowImage& image,
                       std::string_view keyColumn) {
  const std::vector<std::string> tableColumns = foldedTableColumns(connection, table);
  const auto key = std::find_if(image.begin(), image.end(), [&](const auto& pair) { return pair.first == keyColumn; });
  if (key == image.end()) throw std::invalid_argument("the row image has no column " + std::string(keyColumn));

  std::string assignments;
  std::vector<db::Value> values;
  for (const auto& [column, value] : image) {
    if (column == keyColumn) continue;
    const std::string folded = text::lowercased(column);
    if (std::find(tableColumns.begin(), tableColumns.end(), folded) == tableColumns.end()) continue;
    if (!values.empty()) assignments += ", ";
    assignments += quotedIdentifier(column) + " = ?";
    values.push_back(value);
  }
  const std::string quotedKey = quotedIdentifier(keyColumn);
  // With nothing else to set, the key itself is set, so the change count still tells whether the row exists.
  if (values.empty()) assignments = quotedKey + " = " + quotedKey;
  values.push_back(key->second);

  db::Statement statement =
      connection.prepare("UPDATE " + quotedIdentifier(table) + " SET " + assignments + " WHERE " + quotedKey + " = ?",
                         std::move(values));
  statement.step();
  return connection.changes();
}

}  // namespace vorn
