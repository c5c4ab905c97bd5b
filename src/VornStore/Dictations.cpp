// The dictation history: bounded additions, the newest entries, deleting one, clearing all.
#include "VornStore/Store.hpp"

#include <string>
#include <vector>

#include "Database/Connection.hpp"
#include "VornStore/Dictation.hpp"
#include "VornStore/RecordWriting.hpp"

namespace vorn {

namespace {

// Keeps the newest rows; equal dates count the larger id as newer.
constexpr std::string_view kPruneStatement =
    "DELETE FROM dictation WHERE id NOT IN (\n"
    "    SELECT id FROM dictation ORDER BY createdAt DESC, id DESC LIMIT ?\n"
    ")";

}  // namespace

Dictation Store::addDictation(const Dictation& dictation, std::int64_t keep) const {
  return db_->write([&](db::Connection& connection) {
    Dictation stored = dictation;
    stored.didInsert(insertRow(connection, Dictation::databaseTableName, stored.rowImage()));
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
