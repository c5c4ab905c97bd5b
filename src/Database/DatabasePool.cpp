// The WAL pool: opening the writer, lending reader connections, and serialising writes and migrations.
#include "Database/DatabasePool.hpp"

#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <system_error>
#include <thread>
#include <utility>

#include "Database/DatabaseError.hpp"
#include "Database/Transaction.hpp"

namespace vorn::db {

namespace {

constexpr std::chrono::seconds kReaderBusyTimeout{10};
// Opening a file (WAL switch, the log's first content) and migrating it wait for another process's
// opening as long as a reader waits, so that an app and its helper started together both open.
constexpr std::chrono::milliseconds kOpeningBusyTimeout = kReaderBusyTimeout;
// A reader, in this process or another, holds the write lock for an instant when it finds the log's
// index mid-update; without any wait, a write beside busy readers would now and then fail for that.
// A writer elsewhere that holds the lock still fails the write at once for every practical purpose.
constexpr std::chrono::milliseconds kWriterLockGrace{5};

// Runs `action` when the scope ends, on every path.
template <class Action>
class OnExit {
 public:
  explicit OnExit(Action action) : action_(std::move(action)) {}
  ~OnExit() { action_(); }
  OnExit(const OnExit&) = delete;
  OnExit& operator=(const OnExit&) = delete;

 private:
  Action action_;
};

bool hasLogContent(const std::string& path) {
  std::error_code error;
  const auto size = std::filesystem::file_size(path + "-wal", error);
  return !error && size > 0;
}

// Runs `step` again while it fails busy and the opening's wait is not over. Switching to WAL, and a
// savepoint's first write, turn a read into a write, and there SQLite refuses at once instead of calling
// the busy handler: when another process's opening got the lock, or wrote since our read began.
template <class Step>
auto retryWhileBusy(std::chrono::steady_clock::time_point deadline, Step&& step) {
  for (;;) {
    try {
      return step();
    } catch (const DatabaseError& error) {
      if (error.primaryCode() != SQLITE_BUSY || std::chrono::steady_clock::now() >= deadline) throw;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

bool switchToWal(Connection& writer) {
  Statement journalMode = writer.prepare("PRAGMA journal_mode = WAL");
  return journalMode.step() && journalMode.row().rawText(0) == "wal";
}

void activateWal(Connection& writer, const std::string& path) {
  const auto deadline = std::chrono::steady_clock::now() + kOpeningBusyTimeout;
  if (!retryWhileBusy(deadline, [&] { return switchToWal(writer); }))
    throw DatabaseError(SQLITE_ERROR, "could not activate WAL Mode at path: " + path);
  writer.execute("PRAGMA synchronous = NORMAL");

  // Readers elsewhere open the file read-only and cannot make the log themselves: an empty schema
  // change gives it content before any of them opens the file. Another opening may have done so meanwhile.
  retryWhileBusy(deadline, [&] {
    if (hasLogContent(path)) return;
    const EndsOpenTransaction end(writer);
    writer.execute("SAVEPOINT walFile");
    writer.execute("CREATE TABLE vornWalScratch (x); DROP TABLE vornWalScratch");
    writer.execute("RELEASE SAVEPOINT walFile");
  });
}

}  // namespace

DatabasePool::DatabasePool(std::string path)
    : path_(std::move(path)),
      writer_(Connection::open(path_, {.access = ConnectionOptions::Access::readWrite,
                                       .createWhenMissing = true,
                                       .busyTimeout = kOpeningBusyTimeout})) {
  activateWal(writer_, path_);
  writer_.setBusyTimeout(kWriterLockGrace);
}

void DatabasePool::readBlock(const std::function<void(const Connection&)>& work) {
  const ThreadsInside::Entry entry(threadsInside_);
  std::unique_lock lock(mutex_);
  Connection reader = acquireReader(lock);
  lock.unlock();
  const OnExit release([&] { releaseReader(std::move(reader)); });
  inTransaction(reader, "BEGIN DEFERRED TRANSACTION", [&] { work(reader); });
}

void DatabasePool::writeBlock(const std::function<void(Connection&)>& work) {
  const ThreadsInside::Entry entry(threadsInside_);
  std::unique_lock lock(mutex_);
  acquireWriter(lock);
  lock.unlock();
  const OnExit release([&] { releaseWriter(false); });
  inTransaction(writer_, "BEGIN IMMEDIATE TRANSACTION", [&] { work(writer_); });
}

void DatabasePool::exclusiveBlock(const std::function<void(Connection&)>& work) {
  const ThreadsInside::Entry entry(threadsInside_);
  std::unique_lock lock(mutex_);
  acquireWriter(lock);
  // From here new reads wait; the ones already running end first.
  exclusiveRunning_ = true;
  readsEnded_.wait(lock, [&] { return runningReads_ == 0; });
  lock.unlock();
  const OnExit release([&] { releaseWriter(true); });
  // Migrations are part of opening: they wait for another process's opening, later writes do not.
  writer_.setBusyTimeout(kOpeningBusyTimeout);
  const OnExit shortWait([&] { writer_.setBusyTimeout(kWriterLockGrace); });
  const EndsOpenTransaction end(writer_);
  work(writer_);
}

Connection DatabasePool::acquireReader(std::unique_lock<std::mutex>& lock) {
  readerFree_.wait(lock,
                   [&] { return !exclusiveRunning_ && (!freeReaders_.empty() || openedReaders_ < maximumReaders); });
  ++runningReads_;
  if (!freeReaders_.empty()) {
    Connection reader = std::move(freeReaders_.back());
    freeReaders_.pop_back();
    return reader;
  }
  // Open outside the lock: a reader may wait for a file lock, and writes need not wait for that.
  ++openedReaders_;
  lock.unlock();
  try {
    Connection reader = Connection::open(
        path_, {.access = ConnectionOptions::Access::readOnly, .busyTimeout = kReaderBusyTimeout});
    lock.lock();
    return reader;
  } catch (...) {
    lock.lock();
    --openedReaders_;
    --runningReads_;
    readerFree_.notify_one();
    if (runningReads_ == 0) readsEnded_.notify_one();
    throw;
  }
}

void DatabasePool::releaseReader(Connection reader) {
  std::lock_guard lock(mutex_);
  --runningReads_;
  // A reader whose rollback failed is closed rather than lent out again inside a transaction.
  if (reader.isInsideTransaction())
    --openedReaders_;
  else
    freeReaders_.push_back(std::move(reader));
  // One reader more is free: one waiting read can go on. Writers do not wait for readers.
  readerFree_.notify_one();
  if (runningReads_ == 0) readsEnded_.notify_one();
}

void DatabasePool::acquireWriter(std::unique_lock<std::mutex>& lock) {
  writerFree_.wait(lock, [&] { return !writerTaken_; });
  writerTaken_ = true;
}

void DatabasePool::releaseWriter(bool wasExclusive) {
  std::lock_guard lock(mutex_);
  writerTaken_ = false;
  writerFree_.notify_one();
  if (wasExclusive) {
    exclusiveRunning_ = false;
    readerFree_.notify_all();
  }
}

}  // namespace vorn::db
