// Bookkeeping of the threads inside a writer's blocks.
#include "Database/BlockEntry.hpp"

#include <algorithm>
#include <stdexcept>

namespace vorn::db {

ThreadsInside::Entry::Entry(ThreadsInside& threads) : threads_(threads) {
  // The check and the insert happen under one lock, so a thread already listed throws before
  // adding itself and leaves the list unchanged.
  const std::lock_guard lock(threads_.mutex_);
  const std::thread::id self = std::this_thread::get_id();
  if (std::find(threads_.threads_.begin(), threads_.threads_.end(), self) != threads_.threads_.end())
    throw std::logic_error("a database block cannot start inside another block of the same writer on the same thread");
  threads_.threads_.push_back(self);
}

ThreadsInside::Entry::~Entry() {
  const std::lock_guard lock(threads_.mutex_);
  // The constructor added this thread's id once, so find locates it; removing it lets the same
  // thread start a later block that is not nested.
  threads_.threads_.erase(std::find(threads_.threads_.begin(), threads_.threads_.end(), std::this_thread::get_id()));
}

}  // namespace vorn::db
