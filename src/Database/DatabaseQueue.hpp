// One serial connection: a private in-memory database, or a file opened read-only or read-write.
#pragma once

#include <mutex>
#include <string>

#include "Database/BlockEntry.hpp"
#include "Database/Connection.hpp"
#include "Database/DatabaseWriter.hpp"

namespace vorn::db {

class DatabaseQueue final : public DatabaseWriter {
 public:
  explicit DatabaseQueue(Connection connection) : connection_(std::move(connection)) {}

  static DatabaseQueue inMemory() { return DatabaseQueue(Connection::openInMemory()); }

  DatabaseQueue(DatabaseQueue&& other) noexcept : connection_(std::move(other.connection_)) {}

 protected:
  void readBlock(const std::function<void(const Connection&)>& work) override;
  void writeBlock(const std::function<void(Connection&)>& work) override;
  void exclusiveBlock(const std::function<void(Connection&)>& work) override;

 private:
  ThreadsInside threadsInside_;
  std::mutex mutex_;
  Connection connection_;
};

}  // namespace vorn::db
