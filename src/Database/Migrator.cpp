// The migration walk: each pending migration in its own immediate transaction, foreign keys checked at the end.
#include "Database/Migrator.hpp"

#include <sqlite3.h>

#include <set>
#include <stdexcept>

#include "Database/Connection.hpp"
#include "Database/DatabaseError.hpp"
#include "Database/DatabaseWriter.hpp"
#include "Database/Transaction.hpp"

namespace vorn::db {

namespace {

constexpr const char* kForeignKeyCheck = "PRAGMA foreign_key_check";

// The bookkeeping table is called jask_migrations because that is the name the recorder's existing
// files already hold; under any other name every migration would run again on them.

std::set<std::string> appliedIdentifiers(const Connection& connection) {
  std::set<std::string> applied;
  connection.forEachRow("SELECT identifier FROM jask_migrations", {},
                        [&](const Row& row) { applied.emplace(row.rawText(0)); });
  return applied;
}

bool foreignKeysEnabled(const Connection& connection) {
  Statement statement = connection.prepare("PRAGMA foreign_keys");
  return statement.step() && statement.row().integer(0) == 1;
}

// Names the table and columns of a violation: "from transcriptLine(meetingId) to meeting(id)".
std::string describeViolation(const Connection& connection, const Row& violation) {
  std::string table(violation.rawText(0));
  std::string parent(violation.rawText(2));
  std::int64_t constraint = violation.integer(3);
  std::string from, to;
  connection.forEachRow("SELECT \"id\", \"from\", \"to\" FROM pragma_foreign_key_list(?) ORDER BY \"seq\"", {table},
                        [&](const Row& key) {
                          if (key.integer(0) != constraint) return;
                          if (!from.empty()) from += ", ", to += ", ";
                          from += key.rawText(1);
                          to += key.rawText(2);
                        });
  return "FOREIGN KEY constraint violation - from " + table + "(" + from + ") to " + parent + "(" + to + ")";
}

void checkForeignKeys(const Connection& connection) {
  Statement check = connection.prepare(kForeignKeyCheck);
  if (check.step())
    throw DatabaseError(SQLITE_CONSTRAINT_FOREIGNKEY, describeViolation(connection, check.row()), kForeignKeyCheck);
}

void apply(Connection& connection, const std::string& identifier, const Migrator::Body& body, bool checkKeys) {
  const EndsOpenTransaction end(connection);
  connection.execute("BEGIN IMMEDIATE TRANSACTION");
  // Another process's opening may have applied it since the first look: only a look under the write
  // lock tells for sure, and a migration must never run twice.
  if (appliedIdentifiers(connection).count(identifier) != 0) {
    connection.execute("COMMIT TRANSACTION");
    return;
  }
  body(connection);
  // A body that ended the transaction must not get its identifier recorded outside of one.
  if (!connection.isInsideTransaction()) throw DatabaseError(SQLITE_ABORT, "Transaction was aborted");
  connection.execute("INSERT INTO jask_migrations (identifier) VALUES (?)", {identifier});
  if (checkKeys) checkForeignKeys(connection);
  if (!connection.isInsideTransaction()) throw DatabaseError(SQLITE_ABORT, "Transaction was aborted");
  connection.execute("COMMIT TRANSACTION");
}

}  // namespace

void Migrator::registerMigration(std::string identifier, Body body) {
  for (const Migration& migration : migrations_)
    if (migration.identifier == identifier) throw std::invalid_argument("duplicate migration: " + identifier);
  migrations_.push_back({std::move(identifier), std::move(body)});
}

std::vector<std::string> Migrator::identifiers() const {
  std::vector<std::string> identifiers;
  for (const Migration& migration : migrations_) identifiers.push_back(migration.identifier);
  return identifiers;
}

void Migrator::migrate(DatabaseWriter& writer) const { migratePrefix(writer, migrations_.size()); }

void Migrator::migrate(DatabaseWriter& writer, const std::string& lastIdentifier) const {
  for (std::size_t i = 0; i < migrations_.size(); ++i)
    if (migrations_[i].identifier == lastIdentifier) return migratePrefix(writer, i + 1);
  throw std::invalid_argument("no migration named " + lastIdentifier);
}

void Migrator::migratePrefix(DatabaseWriter& writer, std::size_t count) const {
  if (count == 0) return;
  writer.exclusive([&](Connection& connection) {
    connection.execute("CREATE TABLE IF NOT EXISTS jask_migrations (identifier TEXT NOT NULL PRIMARY KEY)");
    const std::set<std::string> applied = appliedIdentifiers(connection);
    for (std::size_t i = 0; i < count; ++i) {
      const Migration& migration = migrations_[i];
      if (applied.count(migration.identifier) != 0) continue;
      // Foreign keys can only be switched outside a transaction; the check at the end stands in for them.
      const bool checkKeys = foreignKeysEnabled(connection);
      if (!checkKeys) {
        apply(connection, migration.identifier, migration.body, false);
        continue;
      }
      connection.execute("PRAGMA foreign_keys = OFF");
      try {
        apply(connection, migration.identifier, migration.body, true);
      } catch (...) {
        try {
          connection.execute("PRAGMA foreign_keys = ON");
        } catch (...) {
          // The migration's error wins.
        }
        throw;
      }
      connection.execute("PRAGMA foreign_keys = ON");
    }
  });
}

}  // namespace vorn::db
