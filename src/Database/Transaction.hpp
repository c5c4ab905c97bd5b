// One transaction around a block of work: committed when the work returns, rolled back when it throws.
#pragma once

#include "Database/Connection.hpp"

namespace vorn::db {

// Runs `work` between `begin` and COMMIT; rolls back when it throws and a transaction is still open.
template <class Work>
void inTransaction(Connection& connection, const char* begin, Work&& work) {
  connection.execute(begin);
  try {
    work();
    connection.execute("COMMIT TRANSACTION");
  } catch (...) {
    connection.rollbackQuietly();
    throw;
  }
}

}  // namespace vorn::db
