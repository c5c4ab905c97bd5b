// Refuses a database block started from inside another block of the same writer on the same thread.
#pragma once

#include <mutex>
#include <thread>
#include <vector>

namespace vorn::db {

// The threads now inside a block of one writer.
class ThreadsInside {
 public:
  // Marks the calling thread as inside a block for the entry's lifetime; a nested block could
  // only wait for itself, so it throws std::logic_error instead.
  class Entry {
   public:
    explicit Entry(ThreadsInside& threads);
    ~Entry();
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;

   private:
    ThreadsInside& threads_;
  };

 private:
  std::mutex mutex_;
  std::vector<std::thread::id> threads_;
};

}  // namespace vorn::db
