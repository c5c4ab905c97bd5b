// Opening connections with the per-connection settings every reader and writer relies on.
#include "Database/Connection.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <limits>

#include "Database/DatabaseError.hpp"

namespace vorn::db {

namespace {

constexpr const char* kSchemaCheck = "SELECT * FROM sqlite_master LIMIT 1";

// SQLite reads a name beginning with "file:" as a URI (URI names are on by default on some systems)
// and ":memory:" as no file at all; "./" in front keeps either a file name in the working folder.
std::string plainFileName(const std::string& path) {
  if (path == ":memory:" || path.starts_with("file:")) return "./" + path;
  return path;
}

// With memory statistics on, every allocation of every connection takes one process-wide mutex, and
// the threads of a pool queue there. They can only be switched off before SQLite initialises itself;
// when the host program has initialised it already, the call is refused and SQLite goes on as it is.
void configureLibraryOnce() {
  static const bool configured = [] { return sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK; }();
  static_cast<void>(configured);
}

}  // namespace

void Connection::Closer::operator()(sqlite3* db) const noexcept {
  // Never throw from a destructor; v2 also copes with statements that outlive the connection.
  sqlite3_close_v2(db);
}

Connection::Connection(sqlite3* db) : db_(db) {}

Connection Connection::open(const std::string& path, const ConnectionOptions& options) {
  const bool readOnly = options.access == ConnectionOptions::Access::readOnly;
  int flags = readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
  if (!readOnly && options.createWhenMissing) flags |= SQLITE_OPEN_CREATE;
  return openWithFlags(plainFileName(path), flags, options.busyTimeout);
}

Connection Connection::openReadWrite(const std::string& path) {
  return open(path, {.access = ConnectionOptions::Access::readWrite, .createWhenMissing = true});
}

Connection Connection::openReadOnly(const std::string& path) {
  return open(path, {.access = ConnectionOptions::Access::readOnly});
}

Connection Connection::openInMemory() {
  return openWithFlags(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_MEMORY,
                       std::chrono::milliseconds(0));
}

Connection Connection::openWithFlags(const std::string& name, int flags, std::chrono::milliseconds busyTimeout) {
  configureLibraryOnce();
  sqlite3* raw = nullptr;
  // The handle is allocated even when the open fails; own it first so it is always closed.
  int rc = sqlite3_open_v2(name.c_str(), &raw, flags | SQLITE_OPEN_NOMUTEX, nullptr);
  Connection connection(raw);
  if (rc != SQLITE_OK) throw DatabaseError::fromConnection(raw, rc);
  connection.configure(busyTimeout);
  return connection;
}

void Connection::configure(std::chrono::milliseconds busyTimeout) {
  sqlite3* db = db_.get();
  setBusyTimeout(busyTimeout);
  // Double-quoted texts are identifiers only, in schema and data statements alike.
  sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
  sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
  execute("PRAGMA foreign_keys = ON");
  sqlite3_extended_result_codes(db, 1);
  // Reading the schema once makes a file that is no database fail here rather than later.
  Statement check = prepare(kSchemaCheck);
  check.step();
}

void Connection::execute(std::string_view sql, std::vector<Value> arguments) {
  std::string_view rest = sql;
  bool first = true;
  while (!rest.empty()) {
    std::string_view tail;
    Statement statement(db_.get(), rest, &tail);
    // SQLite stops at a NUL byte without moving on: the text ends there.
    if (tail.size() == rest.size()) break;
    rest = tail;
    if (statement.isEmpty()) continue;
    if (first) {
      statement.bind(std::move(arguments));
      first = false;
    }
    while (statement.step()) {
    }
  }
}

Statement Connection::prepare(std::string_view sql, std::vector<Value> arguments) const {
  Statement statement(db_.get(), sql);
  if (!arguments.empty()) statement.bind(std::move(arguments));
  return statement;
}

std::int64_t Connection::fetchInteger(std::string_view sql, std::vector<Value> arguments) const {
  Statement statement = prepare(sql, std::move(arguments));
  if (!statement.step()) return 0;
  return statement.row().integer(0);
}

std::int64_t Connection::lastInsertRowid() const { return sqlite3_last_insert_rowid(db_.get()); }

std::int64_t Connection::changes() const { return sqlite3_changes64(db_.get()); }

bool Connection::isInsideTransaction() const { return sqlite3_get_autocommit(db_.get()) == 0; }

bool Connection::isReadOnly() const { return sqlite3_db_readonly(db_.get(), "main") == 1; }

void Connection::setBusyTimeout(std::chrono::milliseconds busyTimeout) noexcept {
  // Zero installs no busy handler at all: a lock fails the statement at once.
  const auto milliseconds = std::clamp<std::chrono::milliseconds::rep>(busyTimeout.count(), 0,
                                                                       std::numeric_limits<int>::max());
  sqlite3_busy_timeout(db_.get(), static_cast<int>(milliseconds));
}

void Connection::rollbackQuietly() noexcept {
  if (!isInsideTransaction()) return;
  try {
    execute("ROLLBACK TRANSACTION");
  } catch (...) {
    // The failure that brought us here is the one worth reporting.
  }
}

}  // namespace vorn::db
