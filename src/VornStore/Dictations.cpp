// The dictation history: bounded additions, the newest entries, deleting one, clearing all.
#include "VornStore/Store.hpp"

#include <string>
#include <vector>

#include "Database/Connection.hpp"
#include "VornStore/Dictation.hpp"

namespace vorn {

namespace {

// Keeps the newest rows; equal dates count the larger id as newer.
constexpr std::string_view kPruneStatement =
    "DELETE FROM dictation WHERE id NOT IN (\n"
    "    SELECT id FROM dictation ORDER BY createdAt DESC, id DESC LIMIT ?\n"
    ")";

// Inserts every column of the row image with the default conflict handling; returns the new row id.
std::int64_t insertDictationRow(db::Connection& connection, const Dictation& dictation) {
  std::string columns;
  std::string placeholders;
  std::vector<db::Value> values;
  for (const auto& [column, value] : dictation.rowImage()) {
    if (!values.empty()) {
      columns += ", ";
      placeholders += ", ";
    }
    columns += "\"" + column + "\"";
    placeholders += "?";
    values.push_back(value);
  }
  const std::string sql = "INSERT INTO \"" + std::string(Dictation::databaseTableName) + "\" (" + columns +
                          ") VALUES (" + placeholders + ")";
  connection.prepare(sql, std::move(values)).step();
  return connection.lastInsertRowid();
}

}  // namespace

Dictation Store::addDictation(const Dictation& dictation, std::int64_t keep) const {
  return db_->write([&](db::Connection& connection) {
    Dictation stored = dictation;
    stored.didInsert(insertDictationRow(connection, stored));
    connection.execute(kPruneStatement, {db::Value(keep > 1 ? keep : std::int64_t{1})});
    return stored;
  });
}

std::vector<Dictation> Store::recentDictations(std::int64_t limit) const {
  // The limit is part of the statement text; a negative one sets no bound.
  const std::string sql =
      "SELECT * FROM \"dictation\" ORDER BY \"createdAt\" DESC, \"id\" DESC LIMIT " + std::to_string(limit);
  return db_->read([&](const db::Connection& connection) { return connection.fetchAll<Dictation>(sql); });
}

void Store::deleteDictation(std::int64_t id) const {
  db_->write([&](db::Connection& connection) {
    connection.execute("DELETE FROM \"dictation\" WHERE \"id\" = ?", {db::Value(id)});
  });
}

void Store::clearDictations() const {
  db_->write([](db::Connection& connection) { connection.execute("DELETE FROM \"dictation\""); });
}

}  // namespace vorn
