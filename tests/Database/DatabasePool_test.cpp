// Tests of the WAL pool: its settings, reads beside a write, the write lock across processes,
// exclusive access for migrations, and refused nested blocks.
#include "Database/DatabasePool.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Database/DatabaseError.hpp"
#include "LeftOpenTransactions.hpp"
#include "LineProcess.hpp"
#include "NestedBlocks.hpp"
#include "TestSupport.hpp"

namespace vorn::db {
namespace {

using vorn::testing::TemporaryDirectory;

// Long enough for any healthy handover; a wait that ends this way lets a broken pool fail instead of hang.
constexpr std::chrono::seconds kPatience{10};

class WorkFailed : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

std::int64_t rowCount(DatabaseWriter& writer) {
  return writer.read([](const Connection& connection) { return connection.fetchInteger("SELECT count(*) FROM t"); });
}

void insertRow(DatabaseWriter& writer, int value) {
  writer.write([&](Connection& connection) { connection.execute("INSERT INTO t VALUES (?)", {value}); });
}

std::filesystem::path writeLockHolder() {
  const char* buildDirectory = std::getenv("VORN_TEST_BINARY_DIR");
  if (buildDirectory == nullptr) return {};
  return std::filesystem::path(buildDirectory) / "tests" / "support" / "vorn-write-lock-holder";
}

// The order in which things happened on several threads.
class EventLog {
 public:
  void add(const std::string& event) {
    std::lock_guard lock(mutex_);
    events_.push_back(event);
  }
  std::vector<std::string> events() {
    std::lock_guard lock(mutex_);
    return events_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> events_;
};

class DatabasePoolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pool_.emplace(path_);
    pool_->write([](Connection& connection) { connection.execute("CREATE TABLE t (a UNIQUE)"); });
  }

  DatabasePool& pool() { return *pool_; }

  TemporaryDirectory directory_;
  std::string path_ = (directory_ / "db.sqlite").string();
  std::optional<DatabasePool> pool_;
};

TEST(DatabasePool, opensTheFileInWalModeWithItsLogInPlace) {
  const TemporaryDirectory directory;
  const std::string path = (directory / "new.sqlite").string();
  DatabasePool pool(path);

  // The log exists with content before anything was written, so a reader elsewhere can open the file.
  ASSERT_TRUE(std::filesystem::exists(path + "-wal"));
  EXPECT_GT(std::filesystem::file_size(path + "-wal"), 0U);
  EXPECT_EQ(Connection::openReadOnly(path).fetchInteger("SELECT count(*) FROM sqlite_master"), 0);

  pool.write([](Connection& connection) {
    EXPECT_TRUE(connection.isInsideTransaction());
    Statement journalMode = connection.prepare("PRAGMA journal_mode");
    ASSERT_TRUE(journalMode.step());
    EXPECT_EQ(journalMode.row().rawText(0), "wal");
    EXPECT_EQ(connection.fetchInteger("PRAGMA synchronous"), 1);  // NORMAL
    EXPECT_EQ(connection.fetchInteger("PRAGMA foreign_keys"), 1);
    connection.execute("CREATE TABLE t (a)");
  });
  pool.read([](const Connection& connection) {
    EXPECT_TRUE(connection.isInsideTransaction());
    EXPECT_EQ(connection.fetchInteger("PRAGMA foreign_keys"), 1);
    EXPECT_THROW_MSG(connection.prepare("SELECT \"abc\""), DatabaseError,
                     "SQLite error 1: no such column: abc - while executing `SELECT \"abc\"`");
    // Readers are read-only connections.
    EXPECT_THROW_MSG(connection.prepare("INSERT INTO t VALUES (1)").step(), DatabaseError,
                     "SQLite error 8: attempt to write a readonly database - while executing "
                     "`INSERT INTO t VALUES (1)`");
  });
  pool.exclusive([](Connection& connection) { EXPECT_FALSE(connection.isInsideTransaction()); });
}

TEST(DatabasePool, anOpeningThatFailsReportsTheDatabaseError) {
  const TemporaryDirectory directory;
  vorn::testing::writeFile(directory / "notes.txt", std::string(4096, 'x'));
  struct Case {
    std::filesystem::path path;
    const char* expected;
  };
  const Case cases[] = {
      {directory / "missing" / "db.sqlite", "SQLite error 14: unable to open database file"},
      {directory / "notes.txt",
       "SQLite error 26: file is not a database - while executing `SELECT * FROM sqlite_master LIMIT 1`"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_THROW_MSG(DatabasePool pool(c.path.string()), DatabaseError, c.expected);
  }
  EXPECT_EQ(vorn::testing::readFile(directory / "notes.txt"), std::string(4096, 'x'));
}

TEST_F(DatabasePoolTest, aThrowInsideWriteRollsBackAndTheWriterGoesOn) {
  EXPECT_THROW_MSG(pool().write([](Connection& connection) {
    connection.execute("INSERT INTO t VALUES (1)");
    throw WorkFailed("work failed");
  }),
                   WorkFailed, "work failed");
  EXPECT_THROW_MSG(insertRow(pool(), 2); insertRow(pool(), 2), DatabaseError,
                   "SQLite error 19: UNIQUE constraint failed: t.a - while executing `INSERT INTO t VALUES (?)`");
  EXPECT_THROW_MSG(pool().read([](const Connection&) -> int { throw WorkFailed("read failed"); }), WorkFailed,
                   "read failed");
  insertRow(pool(), 3);
  EXPECT_EQ(pool().read([](const Connection& connection) { return connection.fetchInteger("SELECT sum(a) FROM t"); }),
            5);
}

TEST_F(DatabasePoolTest, readsRunBesideALongWriteAndSeeTheLastCommit) {
  insertRow(pool(), 1);
  std::promise<void> writing;
  std::promise<void> readsDone;
  std::thread writer([&] {
    pool().write([&](Connection& connection) {
      connection.execute("INSERT INTO t VALUES (2)");
      writing.set_value();
      readsDone.get_future().wait_for(kPatience);
    });
  });
  writing.get_future().wait();
  // Several reads at once, from other threads too, while the write is still open.
  std::vector<std::future<std::int64_t>> reads;
  for (int i = 0; i < 7; ++i) reads.push_back(std::async(std::launch::async, [&] { return rowCount(pool()); }));
  EXPECT_EQ(rowCount(pool()), 1);
  for (auto& read : reads) EXPECT_EQ(read.get(), 1);
  readsDone.set_value();
  writer.join();
  EXPECT_EQ(rowCount(pool()), 2);
}

TEST_F(DatabasePoolTest, manyThreadsReadAndWriteAtOnceAndNoWriteFails) {
  constexpr int writers = 4;
  constexpr int writesEach = 750;
  std::atomic<bool> writing{true};
  std::vector<std::thread> readers;
  // Readers that never pause: each read begins a transaction on the log the writer is extending.
  for (int reader = 0; reader < 4; ++reader)
    readers.emplace_back([&] {
      while (writing) rowCount(pool());
    });
  std::vector<std::thread> workers;
  for (int worker = 0; worker < writers; ++worker) {
    workers.emplace_back([&, worker] {
      std::int64_t seen = 0;
      for (int i = 0; i < writesEach; ++i) {
        try {
          insertRow(pool(), worker * writesEach + i);
        } catch (const DatabaseError& error) {
          ADD_FAILURE() << error.what();
        }
        const std::int64_t now = rowCount(pool());
        // A read sees at least this thread's own committed writes, and counts never go back.
        EXPECT_GE(now, std::max<std::int64_t>(seen, i + 1));
        seen = now;
      }
    });
  }
  for (std::thread& worker : workers) worker.join();
  writing = false;
  for (std::thread& reader : readers) reader.join();
  EXPECT_EQ(rowCount(pool()), writers * writesEach);
}

TEST_F(DatabasePoolTest, anotherProcessHoldingTheWriteLockMakesAWriteFailAtOnce) {
  ASSERT_TRUE(std::filesystem::exists(writeLockHolder())) << writeLockHolder();
  insertRow(pool(), 1);
  vorn::testing::LineProcess holder(writeLockHolder(), {writeLockHolder().string(), path_}, {});
  ASSERT_EQ(holder.exchange("lock"), "locked");

  const char* busy = "SQLite error 5: database is locked - while executing `BEGIN IMMEDIATE TRANSACTION`";
  try {
    insertRow(pool(), 2);
    ADD_FAILURE() << "expected the busy error";
  } catch (const DatabaseError& error) {
    EXPECT_EQ(std::string(error.what()), busy);
    EXPECT_EQ(error.primaryCode(), 5);
  }
  // Reads go on beside the other process's write lock.
  EXPECT_EQ(rowCount(pool()), 1);

  EXPECT_EQ(holder.finish(), 0);
  insertRow(pool(), 2);
  EXPECT_EQ(rowCount(pool()), 2);
}

TEST_F(DatabasePoolTest, aTransactionThatABlockLeavesOpenIsRolledBack) {
  expectLeftOpenTransactionsRolledBack(pool(), path_);
}

// Opening and migrating wait for another process's opening instead of failing busy; later writes do not.
TEST(DatabasePool, openingAndExclusiveBlocksWaitForAnotherProcesssWriteLock) {
  ASSERT_TRUE(std::filesystem::exists(writeLockHolder())) << writeLockHolder();
  const auto exclusiveWrite = [](DatabasePool& pool) {
    pool.exclusive([](Connection& connection) {
      connection.execute("BEGIN IMMEDIATE TRANSACTION; CREATE TABLE u (a); COMMIT TRANSACTION");
    });
  };
  struct Case {
    const char* name;
    // Opens the pool before the other process takes the lock; else the opening is what waits.
    bool openFirst;
  };
  const Case cases[] = {{"opening a file whose log is empty", false}, {"an exclusive block", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TemporaryDirectory directory;
    const std::string path = (directory / "db.sqlite").string();
    // Closing the last connection removes the log, so the next opening gives it content again.
    { DatabasePool made(path); }
    std::optional<DatabasePool> pool;
    if (c.openFirst) pool.emplace(path);
    vorn::testing::LineProcess holder(writeLockHolder(), {writeLockHolder().string(), path}, {});
    ASSERT_EQ(holder.exchange("lock"), "locked");
    if (c.openFirst)
      EXPECT_THROW_MSG(insertRow(*pool, 1), DatabaseError,
                       "SQLite error 5: database is locked - while executing `BEGIN IMMEDIATE TRANSACTION`");
    std::thread release([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      EXPECT_EQ(holder.finish(), 0);
    });
    // The lock is still held when this starts: without the wait it fails busy at once.
    EXPECT_NO_THROW({
      if (!pool) pool.emplace(path);
      exclusiveWrite(*pool);
    });
    release.join();
  }
}

TEST_F(DatabasePoolTest, anExclusiveBlockWaitsForRunningReadsAndHoldsNewOnes) {
  EventLog log;
  std::promise<void> reading;
  std::promise<void> endRead;
  std::thread reader([&] {
    pool().read([&](const Connection&) {
      reading.set_value();
      endRead.get_future().wait_for(kPatience);
      log.add("first read ends");
    });
  });
  reading.get_future().wait();

  std::thread heldReader;
  std::thread migration([&] {
    pool().exclusive([&](Connection&) {
      log.add("exclusive starts");
      heldReader = std::thread([&] { pool().read([&](const Connection&) { log.add("held read runs"); }); });
      // Gives a read that was not held the time to run too early.
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      log.add("exclusive ends");
    });
  });
  // Gives an exclusive block that does not wait the time to start too early.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  endRead.set_value();
  reader.join();
  migration.join();
  heldReader.join();
  EXPECT_EQ(log.events(),
            (std::vector<std::string>{"first read ends", "exclusive starts", "exclusive ends", "held read runs"}));
}

TEST_F(DatabasePoolTest, aNestedBlockOnTheSameThreadIsRefused) {
  expectNestedBlocksRefused(pool(), "t");
}

}  // namespace
}  // namespace vorn::db
