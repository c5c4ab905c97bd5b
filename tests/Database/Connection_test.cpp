// Tests of connections: the three ways to open, their settings, running statements, and moves.
#include "Database/Connection.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "ChildProcess.hpp"
#include "Database/DatabaseError.hpp"
#include "TestSupport.hpp"

namespace vorn::db {
namespace {

using vorn::testing::ChildProcess;
using vorn::testing::ProcessOutcome;
using vorn::testing::TemporaryDirectory;

// Pastes the table name into the SQL text, so it suits only names the tests choose; a missing
// table makes fetchInteger throw DatabaseError.
std::int64_t count(const Connection& connection, const std::string& table) {
  return connection.fetchInteger("SELECT count(*) FROM " + table);
}

// Two in-memory connections share nothing: the table created through the first is unknown to the
// second.
TEST(Connection, inMemoryDatabasesArePrivate) {
  Connection first = Connection::openInMemory();
  Connection second = Connection::openInMemory();
  first.execute("CREATE TABLE t (a)");
  first.execute("INSERT INTO t VALUES (1)");
  EXPECT_EQ(count(first, "t"), 1);
  EXPECT_THROW_MSG(count(second, "t"), DatabaseError,
                   "SQLite error 1: no such table: t - while executing `SELECT count(*) FROM t`");
}

// The inner block destroys the writing connection before the reopening, so the row read back must
// have reached the file.
TEST(Connection, readWriteCreatesAFileThatLasts) {
  const TemporaryDirectory directory;
  const std::string path = (directory / "new.sqlite").string();
  {
    Connection connection = Connection::openReadWrite(path);
    connection.execute("CREATE TABLE t (a)");
    connection.execute("INSERT INTO t VALUES (?)", {"kept"});
  }
  const Connection reopened = Connection::openReadOnly(path);
  EXPECT_EQ(reopened.prepare("SELECT a FROM t").step(), true);
  EXPECT_EQ(count(reopened, "t"), 1);
}

TEST(Connection, readOnlyRefusesWrites) {
  const TemporaryDirectory directory;
  const std::string path = (directory / "db.sqlite").string();
  Connection::openReadWrite(path).execute("CREATE TABLE t (a)");
  Connection readOnly = Connection::openReadOnly(path);
  try {
    // The trailing semicolon is absent from the expected message, because the description trims
    // it; the failed insert leaves the table empty.
    readOnly.execute("INSERT INTO t VALUES (1);");
    FAIL() << "expected a read-only error";
  } catch (const DatabaseError& error) {
    EXPECT_EQ(std::string(error.what()),
              "SQLite error 8: attempt to write a readonly database - while executing `INSERT INTO t VALUES (1)`");
    EXPECT_EQ(error.primaryCode(), 8);
  }
  EXPECT_EQ(count(readOnly, "t"), 0);
}

// A read-only opening never creates the file: it fails with code 14, and nothing is left at the
// path.
TEST(Connection, readOnlyNeedsAnExistingFile) {
  const TemporaryDirectory directory;
  EXPECT_THROW_MSG(Connection::openReadOnly((directory / "missing.sqlite").string()), DatabaseError,
                   "SQLite error 14: unable to open database file");
  EXPECT_FALSE(std::filesystem::exists(directory / "missing.sqlite"));
}

// Both modes fail while opening, not at first use, because opening itself runs the sqlite_master
// query named in the message.
TEST(Connection, aFileThatIsNoDatabaseFailsOnOpen) {
  const TemporaryDirectory directory;
  const auto path = directory / "notes.txt";
  vorn::testing::writeFile(path, std::string(4096, 'x'));
  const char* expected =
      "SQLite error 26: file is not a database - while executing `SELECT * FROM sqlite_master LIMIT 1`";
  EXPECT_THROW_MSG(Connection::openReadOnly(path.string()), DatabaseError, expected);
  EXPECT_THROW_MSG(Connection::openReadWrite(path.string()), DatabaseError, expected);
}

// Each way of opening must give the same settings: foreign keys on, and double-quoted text read
// only as a name.
TEST(Connection, everyConnectionHasTheSameSettings) {
  const TemporaryDirectory directory;
  const std::string path = (directory / "db.sqlite").string();
  Connection::openReadWrite(path).execute("CREATE TABLE t (a)");
  struct Case {
    const char* name;
    Connection connection;
  };
  Case cases[] = {
      {"in memory", Connection::openInMemory()},
      {"read-write", Connection::openReadWrite(path)},
      {"read-only", Connection::openReadOnly(path)},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.connection.fetchInteger("PRAGMA foreign_keys"), 1);
    // Double-quoted texts are identifiers, never string literals.
    EXPECT_THROW_MSG(c.connection.prepare("SELECT \"abc\""), DatabaseError,
                     "SQLite error 1: no such column: abc - while executing `SELECT \"abc\"`");
  }
}

// The same refusal covers schema text: "x" in a CHECK is taken as a column, so the table is not
// created.
TEST(Connection, doubleQuotedStringsAreRefusedInSchemaStatements) {
  Connection connection = Connection::openInMemory();
  EXPECT_THROW_MSG(connection.execute("CREATE TABLE t (a TEXT, CHECK (a <> \"x\"))"), DatabaseError,
                   "SQLite error 1: no such column: x - while executing `CREATE TABLE t (a TEXT, CHECK (a <> \"x\"))`");
}

// Each failure shares primary code 19 but has its own extended code; the primary code is the low
// byte, e.g. 787 = 3 × 256 + 19.
TEST(Connection, reportsExtendedResultCodes) {
  Connection connection = Connection::openInMemory();
  connection.execute("CREATE TABLE parent (id TEXT PRIMARY KEY NOT NULL); "
                     "CREATE TABLE child (parentId TEXT NOT NULL REFERENCES parent(id))");
  connection.execute("INSERT INTO parent VALUES ('p')");
  struct Case {
    const char* sql;
    int extendedCode;
    const char* expected;
  };
  const Case cases[] = {
      {"INSERT INTO parent VALUES ('p')", 1555,
       "SQLite error 19: UNIQUE constraint failed: parent.id - while executing `INSERT INTO parent VALUES ('p')`"},
      {"INSERT INTO parent VALUES (NULL)", 1299,
       "SQLite error 19: NOT NULL constraint failed: parent.id - while executing `INSERT INTO parent VALUES (NULL)`"},
      {"INSERT INTO child VALUES ('ghost')", 787,
       "SQLite error 19: FOREIGN KEY constraint failed - while executing `INSERT INTO child VALUES ('ghost')`"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    try {
      connection.execute(c.sql);
      ADD_FAILURE() << "expected a constraint failure";
    } catch (const DatabaseError& error) {
      EXPECT_EQ(error.extendedCode(), c.extendedCode);
      EXPECT_EQ(std::string(error.what()), c.expected);
    }
  }
}

// A unique index gives 2067 (8 × 256 + 19), not the 1555 (6 × 256 + 19) of the primary-key case
// above.
TEST(Connection, uniqueIndexViolationHasItsOwnExtendedCode) {
  Connection connection = Connection::openInMemory();
  connection.execute("CREATE TABLE t (a); CREATE UNIQUE INDEX t_a ON t(a); INSERT INTO t VALUES (1)");
  try {
    connection.execute("INSERT INTO t VALUES (1)");
    FAIL() << "expected a constraint failure";
  } catch (const DatabaseError& error) {
    EXPECT_EQ(error.extendedCode(), 2067);
    EXPECT_EQ(error.primaryCode(), 19);
  }
}

TEST(Connection, executesEveryStatementOfOneText) {
  Connection connection = Connection::openInMemory();
  connection.execute("CREATE TABLE t (a); INSERT INTO t VALUES (1);\n INSERT INTO t VALUES (2); -- done\n");
  EXPECT_EQ(count(connection, "t"), 2);
  // Arguments belong to the first statement.
  connection.execute("INSERT INTO t VALUES (?); INSERT INTO t VALUES (4)", {3});
  EXPECT_EQ(connection.fetchInteger("SELECT sum(a) FROM t"), 10);
  // Rows of a statement that returns some are stepped through and dropped.
  connection.execute("SELECT * FROM t; INSERT INTO t VALUES (5)");
  EXPECT_EQ(count(connection, "t"), 5);
  // Empty text and text of only separators run nothing and do not throw.
  connection.execute("");
  connection.execute(" ;; ");
  EXPECT_EQ(count(connection, "t"), 5);
}

// No transaction wraps the text, so row 1 stays; row 3 is never inserted, and the message shows
// the failing statement with the rest of the text.
TEST(Connection, stopsAtTheFirstFailingStatement) {
  Connection connection = Connection::openInMemory();
  connection.execute("CREATE TABLE t (a)");
  EXPECT_THROW_MSG(connection.execute("INSERT INTO t VALUES (1); INSERT INTO nope VALUES (2); INSERT INTO t VALUES (3)"),
                   DatabaseError,
                   "SQLite error 1: no such table: nope - while executing `INSERT INTO nope VALUES (2); "
                   "INSERT INTO t VALUES (3)`");
  EXPECT_EQ(count(connection, "t"), 1);
}

// Unlike execute, prepare refuses text that holds no statement, with code 21; for ";" the trimmed
// text in the message is empty.
TEST(Connection, aTextWithoutStatementCannotBePrepared) {
  Connection connection = Connection::openInMemory();
  for (const std::string text : {"", "  ", "-- only a comment", ";"}) {
    EXPECT_THROW_MSG(connection.prepare(text, {1}), DatabaseError,
                     "SQLite error 21: the text holds no statement - while executing `" + trimmedStatement(text) + "`");
  }
  EXPECT_NO_THROW(connection.execute("  -- nothing to run\n"));
}

TEST(Connection, executeEndsAtANulByte) {
  Connection connection = Connection::openInMemory();
  // The explicit length 38 (19 + 1 + 18) keeps the NUL inside the string; execute stops there, so
  // table u never exists.
  connection.execute(std::string("CREATE TABLE t (a);\0CREATE TABLE u (a)", 38));
  EXPECT_EQ(count(connection, "t"), 0);
  EXPECT_THROW(count(connection, "u"), DatabaseError);
}

TEST(Connection, fetchesIntegersAndRowIds) {
  Connection connection = Connection::openInMemory();
  connection.execute("CREATE TABLE t (id INTEGER PRIMARY KEY, a)");
  // A query that returns no row gives 0 rather than throwing.
  EXPECT_EQ(connection.fetchInteger("SELECT a FROM t"), 0);
  connection.execute("INSERT INTO t (id, a) VALUES (41, 'x')");
  EXPECT_EQ(connection.lastInsertRowid(), 41);
  EXPECT_EQ(connection.fetchInteger("SELECT id FROM t WHERE a = ?", {"x"}), 41);
}

TEST(Connection, knowsWhetherATransactionIsOpen) {
  Connection connection = Connection::openInMemory();
  EXPECT_FALSE(connection.isInsideTransaction());
  connection.execute("BEGIN IMMEDIATE TRANSACTION");
  EXPECT_TRUE(connection.isInsideTransaction());
  connection.execute("ROLLBACK TRANSACTION");
  EXPECT_FALSE(connection.isInsideTransaction());
}

// Runs a test inside another working folder and goes back afterwards.
class WorkingDirectory {
 public:
  // The previous folder is recorded before the change, so the destructor can restore it even when
  // an assertion throws; copies are deleted so that it is restored only once.
  explicit WorkingDirectory(const std::filesystem::path& directory) : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(directory);
  }
  ~WorkingDirectory() { std::filesystem::current_path(previous_); }
  WorkingDirectory(const WorkingDirectory&) = delete;
  WorkingDirectory& operator=(const WorkingDirectory&) = delete;

 private:
  std::filesystem::path previous_;
};

// Makes a database file named `name` whose one table is `table`, built elsewhere and moved there, so that
// making it cannot depend on how names are read.
void makeDatabaseNamed(const std::filesystem::path& folder, const std::string& name, const std::string& table) {
  // The file is made under a plain name and renamed afterwards, so creating it never passes the
  // odd name to the opening code.
  const auto scratch = folder / "scratch.sqlite";
  Connection::openReadWrite(scratch.string()).execute("CREATE TABLE " + table + " (a)");
  std::filesystem::rename(scratch, folder / name);
}

// The real table exists only in files with the literal names; a URI reading of "file:x.sqlite"
// would open the decoy, and ":memory:" would open an empty database. Either way "real" would be
// missing and count would throw.
TEST(Connection, takesEveryPathAsAPlainFileName) {
  const TemporaryDirectory directory;
  makeDatabaseNamed(directory.path(), "x.sqlite", "decoy");
  makeDatabaseNamed(directory.path(), "file:x.sqlite", "real");
  makeDatabaseNamed(directory.path(), "file:x.sqlite?mode=memory", "real");
  makeDatabaseNamed(directory.path(), ":memory:", "real");
  // The names are relative, so they resolve inside the temporary folder.
  const WorkingDirectory inside(directory.path());
  for (const std::string name : {"file:x.sqlite", "file:x.sqlite?mode=memory", ":memory:"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(count(Connection::openReadOnly(name), "real"), 0);
    EXPECT_EQ(count(Connection::openReadWrite(name), "real"), 0);
  }
}

TEST(Connection, readWriteWithoutCreateNeedsAnExistingFile) {
  const TemporaryDirectory directory;
  const auto path = directory / "missing.sqlite";
  // Read-write access without the create option behaves like read-only: a missing file fails with
  // code 14 and is not created.
  EXPECT_THROW_MSG(Connection::open(path.string(), {.access = ConnectionOptions::Access::readWrite}), DatabaseError,
                   "SQLite error 14: unable to open database file");
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(Connection, aBusyTimeoutWaitsForALockThatEnds) {
  const TemporaryDirectory directory;
  const std::string path = (directory / "db.sqlite").string();
  Connection holder = Connection::openReadWrite(path);
  holder.execute("CREATE TABLE t (a)");
  // impatient is opened without a busy timeout and fails at once; patient waits up to 30 seconds
  // for the lock.
  Connection impatient = Connection::openReadOnly(path);
  Connection patient =
      Connection::open(path, {.access = ConnectionOptions::Access::readOnly, .busyTimeout = std::chrono::seconds(30)});
  // The exclusive transaction keeps readers out until the commit in the release thread.
  holder.execute("BEGIN EXCLUSIVE TRANSACTION; INSERT INTO t VALUES (1)");

  EXPECT_THROW_MSG(count(impatient, "t"), DatabaseError,
                   "SQLite error 5: database is locked - while executing `SELECT count(*) FROM t`");
  // The promise starts the release thread's 50 ms sleep only after the impatient failure, so the
  // commit comes while patient is already waiting.
  std::promise<void> waiting;
  std::thread release([&] {
    waiting.get_future().wait();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    holder.execute("COMMIT TRANSACTION");
  });
  waiting.set_value();
  EXPECT_EQ(count(patient, "t"), 1);
  release.join();
}

// A moved-from connection holds a null handle, both after move construction and after move
// assignment; third's own in-memory database is replaced.
TEST(Connection, movesItsHandle) {
  Connection first = Connection::openInMemory();
  first.execute("CREATE TABLE t (a); INSERT INTO t VALUES (1)");
  Connection second = std::move(first);
  EXPECT_EQ(first.handle(), nullptr);  // NOLINT(bugprone-use-after-move)
  EXPECT_EQ(count(second, "t"), 1);

  Connection third = Connection::openInMemory();
  third = std::move(second);
  EXPECT_EQ(second.handle(), nullptr);  // NOLINT(bugprone-use-after-move)
  EXPECT_EQ(count(third, "t"), 1);
}

// The prepared statement keeps working after its connection object has moved, and steps through
// its one row.
TEST(Connection, statementsOutliveAMoveOfTheirConnection) {
  Connection connection = Connection::openInMemory();
  connection.execute("CREATE TABLE t (a); INSERT INTO t VALUES (7)");
  Statement statement = connection.prepare("SELECT a FROM t");
  const Connection moved = std::move(connection);
  ASSERT_TRUE(statement.step());
  EXPECT_EQ(statement.row().integer(0), 7);
  EXPECT_FALSE(statement.step());
}

// The connection is destroyed while the statement lives; the statement is finalized afterwards by
// reset().
TEST(Connection, aStatementMayOutliveItsConnection) {
  std::optional<Statement> statement;
  {
    Connection connection = Connection::openInMemory();
    statement.emplace(connection.prepare("SELECT 1"));
  }
  // Closing waits for the last statement; finalizing it then frees the connection without a leak.
  statement.reset();
  SUCCEED();
}

// SQLite's set-up happens once per process, so each case runs in a fresh one.
std::optional<ProcessOutcome> runMemoryProbe(const std::vector<std::string>& arguments) {
  // Without VORN_TEST_BINARY_DIR there is no probe to run, and the caller skips the test.
  const char* buildDirectory = std::getenv("VORN_TEST_BINARY_DIR");
  if (buildDirectory == nullptr) return std::nullopt;
  const std::filesystem::path probe =
      std::filesystem::path(buildDirectory) / "tests" / "support" / "vorn-sqlite-memory-probe";
  ChildProcess::Options options;
  options.arguments = {probe.string()};
  options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
  // The probe receives the extra arguments after its own path and an empty standard input.
  return ChildProcess::run(probe, options, "");
}

// With no arguments the probe prints the memory SQLite counts as in use, and it must print exactly
// "0".
TEST(Connection, switchesSqliteMemoryStatisticsOffBeforeFirstUse) {
  const std::optional<ProcessOutcome> outcome = runMemoryProbe({});
  if (!outcome) GTEST_SKIP() << "VORN_TEST_BINARY_DIR is not set";
  EXPECT_EQ(outcome->exitStatus, 0) << outcome->out;
  // With statistics off, SQLite counts nothing as in use however much it allocated.
  EXPECT_EQ(outcome->out, "0\n");
}

// With --host-initialises, the host sets SQLite up before any connection, so the count printed
// must be above zero.
TEST(Connection, opensAsUsualWhenTheHostInitialisedSqliteFirst) {
  const std::optional<ProcessOutcome> outcome = runMemoryProbe({"--host-initialises"});
  if (!outcome) GTEST_SKIP() << "VORN_TEST_BINARY_DIR is not set";
  EXPECT_EQ(outcome->exitStatus, 0) << outcome->out;
  // The statistics stay on, as the host had them, and the connection still works.
  EXPECT_GT(std::stoll(outcome->out), 0) << outcome->out;
}

}  // namespace
}  // namespace vorn::db
