// A read-write database file in WAL mode: one writer connection and up to five readers beside it.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

#include "Database/BlockEntry.hpp"
#include "Database/Connection.hpp"
#include "Database/DatabaseWriter.hpp"

namespace vorn::db {

// Writes and exclusive blocks are serialised on the writer; reads run on reader connections, opened
// on demand, beside a running write and see what was last committed. An exclusive block (migrations)
// waits for running reads to end and holds new ones until it is done.
//
// A block may not start another block of the same pool on the same thread: that could only wait for
// itself, so it throws std::logic_error instead.
class DatabasePool final : public DatabaseWriter {
 public:
  static constexpr std::size_t maximumReaders = 5;

  // Opens the writer (creating the file when missing) and switches the file to WAL mode, waiting up to
  // 10 s for another process's opening, as exclusive blocks do; writes wait 5 ms. Throws DatabaseError.
  explicit DatabasePool(std::string path);

  DatabasePool(const DatabasePool&) = delete;
  DatabasePool& operator=(const DatabasePool&) = delete;

 protected:
  void readBlock(const std::function<void(const Connection&)>& work) override;
  void writeBlock(const std::function<void(Connection&)>& work) override;
  void exclusiveBlock(const std::function<void(Connection&)>& work) override;

 private:
  // Takes a free reader, opens a new one while fewer than the maximum exist, or waits for one.
  Connection acquireReader(std::unique_lock<std::mutex>& lock);
  void releaseReader(Connection reader);
  // Waits until the writer is free and marks it taken.
  void acquireWriter(std::unique_lock<std::mutex>& lock);
  void releaseWriter(bool wasExclusive);

  std::string path_;
  Connection writer_;

  std::mutex mutex_;
  // Separate wake-ups, so that a reader given back wakes one waiting read, not every waiting writer too.
  std::condition_variable readerFree_;
  std::condition_variable writerFree_;
  std::condition_variable readsEnded_;
  std::vector<Connection> freeReaders_;
  std::size_t openedReaders_ = 0;
  std::size_t runningReads_ = 0;
  bool writerTaken_ = false;
  bool exclusiveRunning_ = false;
  ThreadsInside threadsInside_;
};

}  // namespace vorn::db
