// One SQLite connection, owned by RAII, opened with the store's per-connection settings.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Database/Statement.hpp"
#include "Database/Value.hpp"

struct sqlite3;

namespace vorn::db {

// How a file is opened. Every connection also gets the same per-connection settings: double-quoted
// texts only as identifiers, foreign keys on, extended result codes, and a first read of the schema.
struct ConnectionOptions {
  enum class Access { readOnly, readWrite };

  Access access = Access::readWrite;
  // Creates the file when it is missing; only for read-write access.
  bool createWhenMissing = false;
  // How long a statement waits for another connection's lock; zero fails at once with the busy error.
  std::chrono::milliseconds busyTimeout{0};
};

class Connection {
 public:
  // Opens the file at `path`, always taken as a plain file name, never as an SQLite URI or ":memory:".
  static Connection open(const std::string& path, const ConnectionOptions& options);
  // Opens (creating when missing) a file for reading and writing, without busy timeout.
  static Connection openReadWrite(const std::string& path);
  // Opens an existing file read-only, without busy timeout.
  static Connection openReadOnly(const std::string& path);
  // Opens a private in-memory database.
  static Connection openInMemory();

  Connection(Connection&&) noexcept = default;
  Connection& operator=(Connection&&) noexcept = default;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection() = default;

  // Runs every statement of `sql` in order, discarding rows. Throws DatabaseError.
  void execute(std::string_view sql, std::vector<Value> arguments = {});
  // Prepares the first statement of `sql`.
  Statement prepare(std::string_view sql, std::vector<Value> arguments = {}) const;

  // Runs `sql` and hands each row to `consume`.
  template <class Consume>
  void forEachRow(std::string_view sql, std::vector<Value> arguments, Consume&& consume) const {
    Statement statement = prepare(sql, std::move(arguments));
    while (statement.step()) consume(statement.row());
  }

  // Decodes every row with Record::fromRow.
  template <class Record>
  std::vector<Record> fetchAll(std::string_view sql, std::vector<Value> arguments = {}) const {
    std::vector<Record> records;
    forEachRow(sql, std::move(arguments), [&](const Row& row) { records.push_back(Record::fromRow(row)); });
    return records;
  }

  // Decodes the first row with Record::fromRow, if any.
  template <class Record>
  std::optional<Record> fetchOne(std::string_view sql, std::vector<Value> arguments = {}) const {
    Statement statement = prepare(sql, std::move(arguments));
    if (!statement.step()) return std::nullopt;
    return Record::fromRow(statement.row());
  }

  // Returns the first column of the first row as an integer (0 when there is no row).
  std::int64_t fetchInteger(std::string_view sql, std::vector<Value> arguments = {}) const;

  std::int64_t lastInsertRowid() const;
  // The rows that the last finished INSERT, UPDATE or DELETE changed itself, triggers left out.
  std::int64_t changes() const;
  bool isInsideTransaction() const;
  // Rolls back the open transaction, if any, ignoring failure: used on the way out of an error.
  void rollbackQuietly() noexcept;
  // Whether the main database was opened read-only.
  bool isReadOnly() const;
  // Changes how long a statement waits for another connection's lock; zero fails at once.
  void setBusyTimeout(std::chrono::milliseconds busyTimeout) noexcept;

  sqlite3* handle() const { return db_.get(); }

 private:
  struct Closer {
    void operator()(sqlite3* db) const noexcept;
  };

  explicit Connection(sqlite3* db);
  static Connection openWithFlags(const std::string& name, int flags, std::chrono::milliseconds busyTimeout);
  void configure(std::chrono::milliseconds busyTimeout);

  std::unique_ptr<sqlite3, Closer> db_;
};

}  // namespace vorn::db
