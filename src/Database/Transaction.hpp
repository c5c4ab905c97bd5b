// One transaction around a block of work: committed when the work returns, rolled back when it throws.
#pragma once

#include "Database/Connection.hpp"

namespace vorn::db {

// Rolls back, when a block ends by return or by throw, a transaction that its work left open, so that
// the connection goes to the next block outside any transaction and the file's write lock is let go.
class EndsOpenTransaction {
 public:
  explicit EndsOpenTransaction(Connection& connection) : connection_(connection) {}
  ~EndsOpenTransaction() { connection_.rollbackQuietly(); }
  EndsOpenTransaction(const EndsOpenTransaction&) = delete;
  EndsOpenTransaction& operator=(const EndsOpenTransaction&) = delete;

 private:
  Connection& connection_;
};

// Runs `work` between `begin` and COMMIT; rolls back when it throws and a transaction is still open.
template <class Work>
void inTransaction(Connection& connection, const char* begin, Work&& work) {
  const EndsOpenTransaction end(connection);
  connection.execute(begin);
  work();
  connection.execute("COMMIT TRANSACTION");
}

}  // namespace vorn::db
