// Tests of the serial queue: read and write transactions, rollback on throw, and the write lock.
#include "Database/DatabaseQueue.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Database/DatabaseError.hpp"
#include "LeftOpenTransactions.hpp"
#include "NestedBlocks.hpp"
#include "StatementTrace.hpp"
#include "TestSupport.hpp"

namespace vorn::db {
namespace {

using vorn::testing::TemporaryDirectory;

// A distinct exception type lets the tests check that the queue rethrows the block's own
// exception, with its type and message unchanged.
class WorkFailed : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Counts the rows of `t` inside a read block. It takes a `DatabaseWriter&` because the tests pass
// `DatabaseQueue` objects where that reference is expected.
std::int64_t rowCount(DatabaseWriter& writer) {
  return writer.read([](const Connection& connection) { return connection.fetchInteger("SELECT count(*) FROM t"); });
}

// Column `a` is UNIQUE, so inserting the same value twice in one block raises a constraint error.
// The rollback test relies on that error. The queue is returned by value, which needs it to be
// movable.
DatabaseQueue queueWithTable() {
  DatabaseQueue queue = DatabaseQueue::inMemory();
  queue.write([](Connection& connection) { connection.execute("CREATE TABLE t (a UNIQUE)"); });
  return queue;
}

TEST(DatabaseQueue, writeCommitsAndReadReturnsValues) {
  DatabaseQueue queue = queueWithTable();
  const std::int64_t rowid = queue.write([](Connection& connection) {
    // The queue opens a transaction around each write block.
    EXPECT_TRUE(connection.isInsideTransaction());
    connection.execute("INSERT INTO t VALUES (?)", {"one"});
    // The first row inserted into an empty table gets rowid 1.
    return connection.lastInsertRowid();
  });
  EXPECT_EQ(rowid, 1);
  const std::string text = queue.read([](const Connection& connection) {
    EXPECT_TRUE(connection.isInsideTransaction());
    Statement statement = connection.prepare("SELECT a FROM t");
    EXPECT_TRUE(statement.step());
    // The text is copied into a `std::string` so the returned value outlives `statement`, which is
    // destroyed when the block returns.
    return std::string(statement.row().rawText(0));
  });
  EXPECT_EQ(text, "one");
  // `exclusive` opens no transaction of its own, so this shows that the earlier read and write
  // blocks left none open.
  queue.exclusive([](Connection& connection) { EXPECT_FALSE(connection.isInsideTransaction()); });
}

TEST(DatabaseQueue, writesAreVisibleToOtherConnections) {
  const TemporaryDirectory directory;
  const std::string path = (directory / "db.sqlite").string();
  DatabaseQueue writer(Connection::openReadWrite(path));
  writer.write([](Connection& connection) { connection.execute("CREATE TABLE t (a); INSERT INTO t VALUES (1)"); });
  // A second, read-only connection sees the row, so the write reached the file and was not held
  // back in an open transaction.
  DatabaseQueue reader(Connection::openReadOnly(path));
  EXPECT_EQ(rowCount(reader), 1);
}

TEST(DatabaseQueue, aThrowInsideWriteRollsBackAndRethrowsTheSameError) {
  DatabaseQueue queue = queueWithTable();
  EXPECT_THROW_MSG(queue.write([](Connection& connection) {
    connection.execute("INSERT INTO t VALUES (1)");
    // The insert above must be undone even though the block ends by throwing its own exception
    // type.
    throw WorkFailed("work failed");
  }),
                   WorkFailed, "work failed");
  EXPECT_EQ(rowCount(queue), 0);

  EXPECT_THROW_MSG(queue.write([](Connection& connection) {
    connection.execute("INSERT INTO t VALUES (2)");
    // The repeated value violates UNIQUE on `a`. The whole block is rolled back, including the
    // first insert, so the count stays 0.
    connection.execute("INSERT INTO t VALUES (2)");
  }),
                   DatabaseError,
                   "SQLite error 19: UNIQUE constraint failed: t.a - while executing `INSERT INTO t VALUES (2)`");
  EXPECT_EQ(rowCount(queue), 0);

  // The queue is left outside any transaction and keeps working.
  queue.exclusive([](Connection& connection) { EXPECT_FALSE(connection.isInsideTransaction()); });
  queue.write([](Connection& connection) { connection.execute("INSERT INTO t VALUES (3)"); });
  EXPECT_EQ(rowCount(queue), 1);
}

TEST(DatabaseQueue, aThrowInsideReadEndsTheReadTransaction) {
  DatabaseQueue queue = queueWithTable();
  // The lambda only throws, so `-> int` gives `read` a result type to deduce.
  EXPECT_THROW_MSG(queue.read([](const Connection&) -> int { throw WorkFailed("read failed"); }), WorkFailed,
                   "read failed");
  queue.exclusive([](Connection& connection) { EXPECT_FALSE(connection.isInsideTransaction()); });
}

TEST(DatabaseQueue, workThatEndsTheTransactionItselfFailsOnCommit) {
  DatabaseQueue queue = queueWithTable();
  EXPECT_THROW_MSG(queue.write([](Connection& connection) {
    connection.execute("INSERT INTO t VALUES (1)");
    // The block ends the transaction itself. The queue's COMMIT then fails with SQLite error 1,
    // that error reaches the caller, and the insert stays undone.
    connection.execute("ROLLBACK TRANSACTION");
  }),
                   DatabaseError,
                   "SQLite error 1: cannot commit - no transaction is active - while executing `COMMIT TRANSACTION`");
  EXPECT_EQ(rowCount(queue), 0);
}

TEST(DatabaseQueue, anImmediateWriteFailsAtOnceWhileAnotherConnectionWrites) {
  const TemporaryDirectory directory;
  const std::string path = (directory / "db.sqlite").string();
  DatabaseQueue first(Connection::openReadWrite(path));
  DatabaseQueue second(Connection::openReadWrite(path));
  first.write([](Connection& connection) { connection.execute("CREATE TABLE t (a)"); });

  // `first` holds the file's write lock for the whole block. `second`'s BEGIN IMMEDIATE inside it
  // therefore fails with code 5 (SQLITE_BUSY) rather than waiting.
  first.write([&](Connection& connection) {
    connection.execute("INSERT INTO t VALUES (1)");
    try {
      second.write([](Connection& other) { other.execute("INSERT INTO t VALUES (2)"); });
      ADD_FAILURE() << "expected a busy error";
    } catch (const DatabaseError& error) {
      EXPECT_EQ(error.primaryCode(), 5);
      EXPECT_EQ(std::string(error.what()),
                "SQLite error 5: database is locked - while executing `BEGIN IMMEDIATE TRANSACTION`");
    }
  });
  // No busy timeout: the write fails at once instead of waiting for the lock.
  EXPECT_EQ(second.read([](const Connection& connection) { return connection.fetchInteger("PRAGMA busy_timeout"); }),
            0);
  // After `first` commits, `second` sees its row. This also shows that the failed BEGIN left
  // `second` usable.
  EXPECT_EQ(rowCount(second), 1);
}

TEST(DatabaseQueue, aTransactionThatABlockLeavesOpenIsRolledBack) {
  const TemporaryDirectory directory;
  const std::string path = (directory / "db.sqlite").string();
  DatabaseQueue queue(Connection::openReadWrite(path));
  queue.write([](Connection& connection) { connection.execute("CREATE TABLE t (a UNIQUE)"); });
  // The shared checks need a file path so that they can open a second connection on the same
  // database.
  expectLeftOpenTransactionsRolledBack(queue, path);
}

// A read block refuses writes as a pool's read-only readers do, and the next write block may write again.
TEST(DatabaseQueue, readBlocksRefuseWritesAndLeaveTheConnectionWritable) {
  // Both cases end with this same text: the first through the DatabaseError itself, the second
  // through a WorkFailed built from it.
  const char* refused =
      "SQLite error 8: attempt to write a readonly database - while executing `INSERT INTO t VALUES (1)`";
  struct Case {
    const char* name;
    std::function<void(const Connection&)> work;
  };
  const Case cases[] = {
      {"a read that writes",
       [&](const Connection& connection) { connection.prepare("INSERT INTO t VALUES (1)").step(); }},
      {"a read that throws after its write failed",
       [&](const Connection& connection) {
         try {
           // On a read block the insert fails with error 8. The case swallows that error and then
           // ends the read with a different exception.
           connection.prepare("INSERT INTO t VALUES (1)").step();
         } catch (const DatabaseError&) {
         }
         throw WorkFailed(refused);
       }},
  };
  DatabaseQueue queue = queueWithTable();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      queue.read(c.work);
      ADD_FAILURE() << "expected the read to fail";
    } catch (const std::exception& error) {
      EXPECT_EQ(std::string(error.what()), refused);
    }
    EXPECT_EQ(rowCount(queue), 0);
    // Each insert is followed by a delete in the same call, so `t` is empty again before the next
    // case. Both must succeed, which proves a refused read leaves the connection writable.
    queue.write([](Connection& connection) { connection.execute("INSERT INTO t VALUES (2); DELETE FROM t"); });
    queue.exclusive([](Connection& connection) { connection.execute("INSERT INTO t VALUES (3); DELETE FROM t"); });
  }
}

// The server reads through a queue on a read-only file: its reads run the block's statements and nothing else.
TEST(DatabaseQueue, aReadOnlyConnectionsReadsRunNoExtraStatement) {
  const TemporaryDirectory directory;
  const std::string path = (directory / "db.sqlite").string();
  // The table is created through a separate read-write connection, because the queue's read-only
  // connection cannot create it.
  Connection::openReadWrite(path).execute("CREATE TABLE t (a)");
  std::vector<std::string> executed;
  DatabaseQueue queue(Connection::openReadOnly(path));
  // The trace is installed from inside a read block, so that block's own COMMIT gets recorded; the
  // clear below drops it.
  queue.read([&](const Connection& connection) { traceStatements(connection, executed); });
  executed.clear();
  EXPECT_EQ(rowCount(queue), 0);
  // The only statements are the deferred BEGIN, the block's query and the COMMIT, in that order.
  EXPECT_EQ(executed, (std::vector<std::string>{"BEGIN DEFERRED TRANSACTION", "SELECT count(*) FROM t",
                                                "COMMIT TRANSACTION"}));
}

TEST(DatabaseQueue, aNestedBlockOnTheSameThreadIsRefused) {
  DatabaseQueue queue = queueWithTable();
  expectNestedBlocksRefused(queue, "t");
}

TEST(DatabaseQueue, movesItsConnection) {
  DatabaseQueue queue = queueWithTable();
  queue.write([](Connection& connection) { connection.execute("INSERT INTO t VALUES (1)"); });
  // The database is in memory, so the row survives only if the moved-to queue keeps the very same
  // connection.
  DatabaseQueue moved(std::move(queue));
  EXPECT_EQ(rowCount(moved), 1);
}

}  // namespace
}  // namespace vorn::db
