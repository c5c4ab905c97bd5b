// Serial access to one connection, with read and write transactions that end on every path.
#include "Database/DatabaseQueue.hpp"

#include "Database/Transaction.hpp"

namespace vorn::db {

void DatabaseQueue::readBlock(const std::function<void(const Connection&)>& work) {
  const ThreadsInside::Entry entry(threadsInside_);
  std::lock_guard lock(mutex_);
  if (readOnly_) return inTransaction(connection_, "BEGIN DEFERRED TRANSACTION", [&] { work(connection_); });
  // A read block that writes must fail here too, not only on a pool, so tests on a queue catch it.
  connection_.execute("PRAGMA query_only = 1");
  try {
    inTransaction(connection_, "BEGIN DEFERRED TRANSACTION", [&] { work(connection_); });
  } catch (...) {
    try {
      connection_.execute("PRAGMA query_only = 0");
    } catch (...) {
      // The block's own failure is the one worth reporting.
    }
    throw;
  }
  connection_.execute("PRAGMA query_only = 0");
}

void DatabaseQueue::writeBlock(const std::function<void(Connection&)>& work) {
  const ThreadsInside::Entry entry(threadsInside_);
  std::lock_guard lock(mutex_);
  inTransaction(connection_, "BEGIN IMMEDIATE TRANSACTION", [&] { work(connection_); });
}

void DatabaseQueue::exclusiveBlock(const std::function<void(Connection&)>& work) {
  const ThreadsInside::Entry entry(threadsInside_);
  std::lock_guard lock(mutex_);
  const EndsOpenTransaction end(connection_);
  work(connection_);
}

}  // namespace vorn::db
