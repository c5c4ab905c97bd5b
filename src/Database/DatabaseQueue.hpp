// One serial connection: a private in-memory database, or a file opened read-only or read-write.
#pragma once

#include <mutex>
#include <string>

#include "Database/BlockEntry.hpp"
#include "Database/Connection.hpp"
#include "Database/DatabaseWriter.hpp"

namespace vorn::db {

// Read blocks refuse writes with SQLite's error 8, as a pool's read-only readers do; on a connection
// that is read-only already they cost nothing extra.
class DatabaseQueue final : public DatabaseWriter {
 public:
  explicit DatabaseQueue(Connection connection)
      : connection_(std::move(connection)), readOnly_(connection_.isReadOnly()) {}

  static DatabaseQueue inMemory() { return DatabaseQueue(Connection::openInMemory()); }

  DatabaseQueue(DatabaseQueue&& other) noexcept
      : connection_(std::move(other.connection_)), readOnly_(other.readOnly_) {}

 protected:
  void readBlock(const std::function<void(const Connection&)>& work) override;
  void writeBlock(const std::function<void(Connection&)>& work) override;
  void exclusiveBlock(const std::function<void(Connection&)>& work) override;

 private:
  ThreadsInside threadsInside_;
  std::mutex mutex_;
  Connection connection_;
  bool readOnly_;
};

}  // namespace vorn::db
