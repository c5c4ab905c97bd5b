// A prepared SQLite statement with positional arguments, owned by RAII.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Database/Row.hpp"
#include "Database/Value.hpp"

struct sqlite3;
struct sqlite3_stmt;

namespace vorn::db {

class Statement {
 public:
  // Prepares the first statement of `sql`; throws DatabaseError.
  Statement(sqlite3* db, std::string_view sql);

  Statement(Statement&&) noexcept = default;
  Statement& operator=(Statement&&) noexcept = default;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement() = default;

  // Binds the arguments to positions 1, 2, ... and remembers them for error texts.
  void bind(std::vector<Value> arguments);

  // Steps once: true when a row is ready, false when done. Throws DatabaseError.
  bool step();
  // Resets the statement so it can be stepped again with the same arguments.
  void reset();

  Row row() const { return Row(*this); }

  const std::string& sql() const { return sql_; }
  const std::vector<Value>& arguments() const { return arguments_; }
  int columnCount() const;
  const std::string& columnName(int index) const { return columnNames_[index]; }
  // Returns the index of the leftmost column whose name equals `name` ignoring case, if any.
  std::optional<int> indexOf(std::string_view name) const;

  sqlite3_stmt* handle() const { return statement_.get(); }

 private:
  friend class Connection;
  // Prepares the first statement of `sql` and reports where the next one begins.
  Statement(sqlite3* db, std::string_view sql, std::string_view* tail);
  bool isEmpty() const { return statement_ == nullptr; }
  static std::vector<std::string> namesOf(sqlite3_stmt* statement);
  int reprepareCount() const;
  // Takes the column names of the statement as SQLite compiled it last, dropping lookups made by the old ones.
  void followReprepare();
  std::optional<int> findColumn(std::string_view name) const;

  struct Finalizer {
    void operator()(sqlite3_stmt* statement) const noexcept;
  };

  sqlite3* db_;
  std::unique_ptr<sqlite3_stmt, Finalizer> statement_;
  std::string sql_;
  std::vector<Value> arguments_;
  std::vector<std::string> columnNames_;
  // SQLite's count of recompilations when the names were last taken.
  int reprepares_ = 0;
  // Lower-cased column names, made on the first lookup: most statements are read by position only.
  mutable std::vector<std::string> foldedColumnNames_;
  // The lookups of earlier rows in the order they came, and where the next one is expected: a record reads its
  // fields in the same order from every row.
  mutable std::vector<std::pair<std::string, std::optional<int>>> lookups_;
  mutable std::size_t nextLookup_ = 0;
};

}  // namespace vorn::db
