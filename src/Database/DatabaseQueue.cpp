// Serial access to one connection, with read and write transactions that end on every path.
#include "Database/DatabaseQueue.hpp"

#include "Database/Transaction.hpp"

namespace vorn::db {

void DatabaseQueue::readBlock(const std::function<void(const Connection&)>& work) {
  const ThreadsInside::Entry entry(threadsInside_);
  std::lock_guard lock(mutex_);
  inTransaction(connection_, "BEGIN DEFERRED TRANSACTION", [&] { work(connection_); });
}

void DatabaseQueue::writeBlock(const std::function<void(Connection&)>& work) {
  const ThreadsInside::Entry entry(threadsInside_);
  std::lock_guard lock(mutex_);
  inTransaction(connection_, "BEGIN IMMEDIATE TRANSACTION", [&] { work(connection_); });
}

void DatabaseQueue::exclusiveBlock(const std::function<void(Connection&)>& work) {
  const ThreadsInside::Entry entry(threadsInside_);
  std::lock_guard lock(mutex_);
  work(connection_);
}

}  // namespace vorn::db
