// Tests of the generic migrator: order, bookkeeping, rollback of a failing step, and the foreign-key check.
#include "Database/Migrator.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "Database/DatabaseError.hpp"
#include "Database/DatabaseQueue.hpp"
#include "StatementTrace.hpp"
#include "TestSupport.hpp"

namespace vorn::db {
namespace {

using Texts = std::vector<std::string>;

// Rows are read in rowid order, which is the order the migrator recorded them.
Texts recordedIdentifiers(DatabaseWriter& writer) {
  return writer.read([](const Connection& connection) {
    Texts identifiers;
    connection.forEachRow("SELECT identifier FROM jask_migrations ORDER BY rowid", {},
                          [&](const Row& row) { identifiers.emplace_back(row.rawText(0)); });
    return identifiers;
  });
}

// Table names come sorted by name and include the bookkeeping table.
Texts tables(DatabaseWriter& writer) {
  return writer.read([](const Connection& connection) {
    Texts names;
    connection.forEachRow("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name", {},
                          [&](const Row& row) { names.emplace_back(row.rawText(0)); });
    return names;
  });
}

std::int64_t foreignKeys(DatabaseWriter& writer) {
  return writer.read([](const Connection& connection) { return connection.fetchInteger("PRAGMA foreign_keys"); });
}

// Registers a migration that creates table `name` and notes in `ran` that its body ran.
void addTable(Migrator& migrator, Texts& ran, const std::string& name) {
  // `ran` is captured by reference, so it must outlive every `migrate` call. `name` is copied and
  // double-quoted into the CREATE statement.
  migrator.registerMigration(name, [&ran, name](Connection& connection) {
    ran.push_back(name);
    connection.execute("CREATE TABLE \"" + name + "\" (id INTEGER PRIMARY KEY)");
  });
}

TEST(Migrator, appliesMigrationsInOrderOnce) {
  DatabaseQueue queue = DatabaseQueue::inMemory();
  Texts ran;
  Migrator migrator;
  addTable(migrator, ran, "b");
  addTable(migrator, ran, "a");
  addTable(migrator, ran, "c");
  // Identifiers keep registration order, not sorted order.
  EXPECT_EQ(migrator.identifiers(), (Texts{"b", "a", "c"}));

  migrator.migrate(queue);
  EXPECT_EQ(ran, (Texts{"b", "a", "c"}));
  EXPECT_EQ(recordedIdentifiers(queue), (Texts{"b", "a", "c"}));
  // These names are sorted by `tables`, while `ran` above shows the run order b, a, c.
  EXPECT_EQ(tables(queue), (Texts{"a", "b", "c", "jask_migrations"}));
  // The connection ends with foreign keys on after migrating.
  EXPECT_EQ(foreignKeys(queue), 1);

  migrator.migrate(queue);
  // The second run finds every identifier recorded and runs no body.
  EXPECT_EQ(ran, (Texts{"b", "a", "c"}));
}

TEST(Migrator, skipsAppliedOnesAndKeepsUnknownIdentifiers) {
  DatabaseQueue queue = DatabaseQueue::inMemory();
  queue.write([](Connection& connection) {
    // This prepares a bookkeeping table that already records "b", an identifier this migrator does
    // not know, and "A".
    connection.execute("CREATE TABLE jask_migrations (identifier TEXT NOT NULL PRIMARY KEY); "
                       "INSERT INTO jask_migrations VALUES ('b'), ('from-a-newer-program'), ('A')");
  });
  Texts ran;
  Migrator migrator;
  addTable(migrator, ran, "a");
  addTable(migrator, ran, "b");
  addTable(migrator, ran, "c");
  migrator.migrate(queue);
  // Identifiers match exactly: "A" does not count as "a".
  EXPECT_EQ(ran, (Texts{"a", "c"}));
  // Unknown rows are kept, and new identifiers are appended after the existing ones.
  EXPECT_EQ(recordedIdentifiers(queue), (Texts{"b", "from-a-newer-program", "A", "a", "c"}));
}

// Whether a migration is pending is settled again under the write lock; once all are recorded, an opening
// only looks and opens no write transaction.
TEST(Migrator, looksAgainUnderTheWriteLockAndOnlyLooksWhenNothingIsPending) {
  DatabaseQueue queue = DatabaseQueue::inMemory();
  std::vector<std::string> executed;
  queue.exclusive([&](Connection& connection) { traceStatements(connection, executed); });
  Texts ran;
  Migrator migrator;
  addTable(migrator, ran, "a");
  migrator.migrate(queue);
  // The migrator reads the recorded set before taking the lock and again after BEGIN IMMEDIATE.
  // Foreign keys are turned off before the transaction opens and turned back on after COMMIT. The
  // `foreign_key_check` runs after the insert and before COMMIT.
  EXPECT_EQ(executed, (Texts{"CREATE TABLE IF NOT EXISTS jask_migrations (identifier TEXT NOT NULL PRIMARY KEY)",
                             "SELECT identifier FROM jask_migrations", "PRAGMA foreign_keys",
                             "PRAGMA foreign_keys = OFF", "BEGIN IMMEDIATE TRANSACTION",
                             "SELECT identifier FROM jask_migrations", "CREATE TABLE \"a\" (id INTEGER PRIMARY KEY)",
                             "INSERT INTO jask_migrations (identifier) VALUES (?)", "PRAGMA foreign_key_check",
                             "COMMIT TRANSACTION", "PRAGMA foreign_keys = ON"}));
  executed.clear();
  migrator.migrate(queue);
  EXPECT_EQ(executed, (Texts{"CREATE TABLE IF NOT EXISTS jask_migrations (identifier TEXT NOT NULL PRIMARY KEY)",
                             "SELECT identifier FROM jask_migrations"}));
  EXPECT_EQ(ran, Texts{"a"});
}

TEST(Migrator, withoutMigrationsTouchesNothing) {
  DatabaseQueue queue = DatabaseQueue::inMemory();
  // With no migrations registered, not even the bookkeeping table is created.
  Migrator().migrate(queue);
  EXPECT_EQ(tables(queue), Texts{});
}

TEST(Migrator, aFailingMigrationRollsBackAloneAndStopsTheWalk) {
  DatabaseQueue queue = DatabaseQueue::inMemory();
  Texts ran;
  Migrator migrator;
  addTable(migrator, ran, "first");
  // This body creates `half` and then fails on a missing table, between two migrations that would
  // succeed.
  migrator.registerMigration("broken", [&ran](Connection& connection) {
    ran.push_back("broken");
    connection.execute("CREATE TABLE half (id INTEGER PRIMARY KEY)");
    connection.execute("INSERT INTO missing VALUES (1)");
  });
  addTable(migrator, ran, "later");

  EXPECT_THROW_MSG(migrator.migrate(queue), DatabaseError,
                   "SQLite error 1: no such table: missing - while executing `INSERT INTO missing VALUES (1)`");
  // "later" never runs once "broken" has failed.
  EXPECT_EQ(ran, (Texts{"first", "broken"}));
  EXPECT_EQ(recordedIdentifiers(queue), Texts{"first"});
  // "first" stays, having been committed on its own, while `half` from the failed step is gone.
  EXPECT_EQ(tables(queue), (Texts{"first", "jask_migrations"}));
  EXPECT_EQ(foreignKeys(queue), 1);
  queue.exclusive([](Connection& connection) { EXPECT_FALSE(connection.isInsideTransaction()); });

  // Every later run fails the same way, before the later migration.
  EXPECT_THROW(migrator.migrate(queue), DatabaseError);
  // The rerun skips the recorded "first" and runs "broken" again.
  EXPECT_EQ(ran, (Texts{"first", "broken", "broken"}));
}

TEST(Migrator, aBodyThatThrowsAnythingRollsBack) {
  DatabaseQueue queue = DatabaseQueue::inMemory();
  Migrator migrator;
  migrator.registerMigration("throws", [](Connection& connection) {
    connection.execute("CREATE TABLE half (id INTEGER PRIMARY KEY)");
    // A non-database exception is rethrown with its own type and message after the rollback.
    throw std::runtime_error("not today");
  });
  EXPECT_THROW_MSG(migrator.migrate(queue), std::runtime_error, "not today");
  // `jask_migrations` remains, because it is created before the migration's transaction opens.
  EXPECT_EQ(tables(queue), Texts{"jask_migrations"});
  EXPECT_EQ(foreignKeys(queue), 1);
}

TEST(Migrator, runsBodiesWithForeignKeysOffInsideAnImmediateTransaction) {
  DatabaseQueue queue = DatabaseQueue::inMemory();
  Migrator migrator;
  // -1 shows whether the body ran at all.
  std::int64_t keysInside = -1;
  bool inside = false;
  migrator.registerMigration("look", [&](Connection& connection) {
    keysInside = connection.fetchInteger("PRAGMA foreign_keys");
    inside = connection.isInsideTransaction();
  });
  migrator.migrate(queue);
  EXPECT_EQ(keysInside, 0);
  EXPECT_TRUE(inside);
  EXPECT_EQ(foreignKeys(queue), 1);
}

// A parent and child table, then a child row whose parent does not exist, written with foreign keys off.
void writeDanglingChild(DatabaseQueue& queue) {
  queue.exclusive([](Connection& connection) {
    connection.execute("CREATE TABLE parent (id TEXT PRIMARY KEY NOT NULL); "
                       "CREATE TABLE child (id INTEGER PRIMARY KEY, "
                       "parentId TEXT NOT NULL REFERENCES parent(id) ON DELETE CASCADE)");
    connection.execute("PRAGMA foreign_keys = OFF");
    connection.execute("INSERT INTO child (parentId) VALUES ('ghost')");
    connection.execute("PRAGMA foreign_keys = ON");
  });
}

TEST(Migrator, aForeignKeyViolationFailsTheNextPendingMigration) {
  DatabaseQueue queue = DatabaseQueue::inMemory();
  Texts ran;
  Migrator migrator;
  addTable(migrator, ran, "before");
  // The first run records "before". The dangling row is added after it, so only the next pending
  // migration meets it.
  migrator.migrate(queue);
  writeDanglingChild(queue);
  migrator.registerMigration("adds-column", [](Connection& connection) {
    connection.execute("ALTER TABLE parent ADD COLUMN name TEXT");
  });
  addTable(migrator, ran, "after");

  try {
    migrator.migrate(queue);
    FAIL() << "expected a foreign-key violation";
  } catch (const DatabaseError& error) {
    // 787 is SQLite's extended code for a foreign-key constraint; its primary code is 19, as the
    // text below shows.
    EXPECT_EQ(error.extendedCode(), 787);
    ASSERT_TRUE(error.message().has_value());
    // `rfind` at position 0 tests that the message starts with this prefix.
    EXPECT_EQ(error.message()->rfind("FOREIGN KEY constraint violation - from ", 0), 0u) << *error.message();
    EXPECT_EQ(std::string(error.what()),
              "SQLite error 19: FOREIGN KEY constraint violation - from child(parentId) to parent(id) - "
              "while executing `PRAGMA foreign_key_check`");
  }
  EXPECT_EQ(recordedIdentifiers(queue), Texts{"before"});
  // "after" never runs, and the ALTER of "adds-column" is rolled back, as the query below
  // confirms.
  EXPECT_EQ(ran, Texts{"before"});
  EXPECT_EQ(foreignKeys(queue), 1);
  queue.read([](const Connection& connection) {
    EXPECT_EQ(connection.fetchInteger("SELECT count(*) FROM pragma_table_info('parent') WHERE name = 'name'"), 0);
  });
}

TEST(Migrator, aConnectionWithForeignKeysOffGetsNoCheck) {
  Connection connection = Connection::openInMemory();
  connection.execute("PRAGMA foreign_keys = OFF");
  DatabaseQueue queue(std::move(connection));
  writeDanglingChild(queue);
  // `writeDanglingChild` turned foreign keys back on, so they are switched off again before
  // migrating.
  queue.exclusive([](Connection& c) { c.execute("PRAGMA foreign_keys = OFF"); });

  Migrator migrator;
  std::int64_t keysInside = -1;
  migrator.registerMigration("adds-column", [&](Connection& c) {
    keysInside = c.fetchInteger("PRAGMA foreign_keys");
    c.execute("ALTER TABLE parent ADD COLUMN name TEXT");
  });
  // With foreign keys off at the start, no foreign-key check runs, so the dangling row does not
  // fail the migration. Foreign keys stay off afterwards.
  migrator.migrate(queue);
  EXPECT_EQ(recordedIdentifiers(queue), Texts{"adds-column"});
  EXPECT_EQ(keysInside, 0);
  EXPECT_EQ(foreignKeys(queue), 0);
}

TEST(Migrator, aBodyThatEndsTheTransactionRecordsNothing) {
  // Both a premature COMMIT and a premature ROLLBACK lead to the same result.
  for (const char* ending : {"COMMIT TRANSACTION", "ROLLBACK TRANSACTION"}) {
    SCOPED_TRACE(ending);
    DatabaseQueue queue = DatabaseQueue::inMemory();
    Texts ran;
    Migrator migrator;
    migrator.registerMigration("ends-early", [ending](Connection& connection) {
      connection.execute("CREATE TABLE early (id INTEGER PRIMARY KEY)");
      connection.execute(ending);
    });
    addTable(migrator, ran, "later");
    try {
      migrator.migrate(queue);
      ADD_FAILURE() << "expected an aborted transaction";
    } catch (const DatabaseError& error) {
      // Code 4 is SQLITE_ABORT.
      EXPECT_EQ(std::string(error.what()), "SQLite error 4: Transaction was aborted");
      EXPECT_EQ(error.extendedCode(), 4);
    }
    // Nothing is recorded, and "later" does not run after the aborted step.
    EXPECT_EQ(recordedIdentifiers(queue), Texts{});
    EXPECT_EQ(ran, Texts{});
    EXPECT_EQ(foreignKeys(queue), 1);
    queue.exclusive([](Connection& connection) { EXPECT_FALSE(connection.isInsideTransaction()); });
  }
}

TEST(Migrator, migratesUpToANamedMigration) {
  DatabaseQueue queue = DatabaseQueue::inMemory();
  Texts ran;
  Migrator migrator;
  addTable(migrator, ran, "one");
  addTable(migrator, ran, "two");
  addTable(migrator, ran, "three");
  // Migrating to a name runs every migration up to and including it.
  migrator.migrate(queue, "two");
  EXPECT_EQ(recordedIdentifiers(queue), (Texts{"one", "two"}));
  // A target that is already applied runs nothing.
  migrator.migrate(queue, "one");
  EXPECT_EQ(ran, (Texts{"one", "two"}));
  migrator.migrate(queue, "three");
  EXPECT_EQ(recordedIdentifiers(queue), (Texts{"one", "two", "three"}));
  // A name that was never registered throws `std::invalid_argument`.
  EXPECT_THROW_MSG(migrator.migrate(queue, "four"), std::invalid_argument, "no migration named four");
}

TEST(Migrator, refusesDuplicateIdentifiers) {
  Migrator migrator;
  migrator.registerMigration("v1", [](Connection&) {});
  EXPECT_THROW_MSG(migrator.registerMigration("v1", [](Connection&) {}), std::invalid_argument,
                   "duplicate migration: v1");
  // The duplicate is refused, and the first registration stays the only one.
  EXPECT_EQ(migrator.identifiers(), Texts{"v1"});
}

}  // namespace
}  // namespace vorn::db
