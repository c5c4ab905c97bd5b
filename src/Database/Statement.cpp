// Prepared statements: preparing, binding remembered arguments, stepping with errors that name the SQL.
#include "Database/Statement.hpp"

#include <sqlite3.h>

#include "Database/DatabaseError.hpp"
#include "Database/Overloaded.hpp"
#include "Text/Ascii.hpp"
#include "Text/Text.hpp"

namespace vorn::db {

void Statement::Finalizer::operator()(sqlite3_stmt* statement) const noexcept {
  // The result repeats the last step's error, which was reported already.
  sqlite3_finalize(statement);
}

Statement::Statement(sqlite3* db, std::string_view sql) : Statement(db, sql, nullptr) {
  // Only execute() walks texts that may end in blanks or comments; a statement to bind and step must exist.
  if (isEmpty()) throw DatabaseError(SQLITE_MISUSE, "the text holds no statement", std::string(sql));
}

Statement::Statement(sqlite3* db, std::string_view sql, std::string_view* tail) : db_(db) {
  sqlite3_stmt* raw = nullptr;
  const char* rest = nullptr;
  int rc = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &raw, &rest);
  statement_.reset(raw);
  if (rc != SQLITE_OK) throw DatabaseError::fromConnection(db, rc, std::string(sql));
  if (tail != nullptr) *tail = sql.substr(static_cast<std::size_t>(rest - sql.data()));
  if (raw == nullptr) return;
  sql_ = sqlite3_sql(raw);
  columnNames_ = namesOf(raw);
}

std::vector<std::string> Statement::namesOf(sqlite3_stmt* statement) {
  const int count = sqlite3_column_count(statement);
  std::vector<std::string> names;
  names.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    const char* name = sqlite3_column_name(statement, i);
    names.emplace_back(name != nullptr ? name : "");
  }
  return names;
}

int Statement::reprepareCount() const {
  return sqlite3_stmt_status(statement_.get(), SQLITE_STMTSTATUS_REPREPARE, 0);
}

void Statement::followReprepare() {
  const int count = reprepareCount();
  if (count == reprepares_) return;
  reprepares_ = count;
  // A schema change by another connection makes SQLite compile the statement again, perhaps with other columns.
  std::vector<std::string> names = namesOf(statement_.get());
  if (names == columnNames_) return;
  columnNames_ = std::move(names);
  foldedColumnNames_.clear();
  lookups_.clear();
  nextLookup_ = 0;
}

std::optional<int> Statement::indexOf(std::string_view name) const {
  constexpr std::size_t kRememberedLookups = 64;
  const std::size_t expected = nextLookup_ < lookups_.size() ? nextLookup_ : 0;
  if (expected < lookups_.size() && lookups_[expected].first == name) {
    nextLookup_ = expected + 1;
    return lookups_[expected].second;
  }
  const std::optional<int> index = findColumn(name);
  if (lookups_.size() < kRememberedLookups) {
    lookups_.emplace_back(std::string(name), index);
    nextLookup_ = lookups_.size();
  }
  return index;
}

std::optional<int> Statement::findColumn(std::string_view name) const {
  if (foldedColumnNames_.size() != columnNames_.size()) {
    foldedColumnNames_.clear();
    for (const std::string& column : columnNames_) foldedColumnNames_.push_back(text::lowercased(column));
  }
  // Record fields have ASCII names: fold them on the fly rather than into a new string for every lookup.
  const bool ascii = text::isAscii(name);
  const std::string folded = ascii ? std::string() : text::lowercased(name);
  for (int i = 0; i < static_cast<int>(foldedColumnNames_.size()); ++i) {
    const std::string& column = foldedColumnNames_[i];
    if (!ascii) {
      if (column == folded) return i;
      continue;
    }
    if (column.size() != name.size()) continue;
    bool equal = true;
    for (std::size_t k = 0; k < name.size() && equal; ++k) {
      const char c = name[k];
      equal = column[k] == text::asciiLowered(c);
    }
    if (equal) return i;
  }
  return std::nullopt;
}

void Statement::bind(std::vector<Value> arguments) {
  sqlite3_stmt* raw = statement_.get();
  sqlite3_reset(raw);
  sqlite3_clear_bindings(raw);
  arguments_ = std::move(arguments);
  for (std::size_t i = 0; i < arguments_.size(); ++i) {
    int position = static_cast<int>(i) + 1;
    // Every read repairs ill-formed UTF-8, so a text is stored as it will read back: an id or a name that was
    // read can then find its row again. Well-formed texts are bound as they are.
    const auto* bound = std::get_if<std::string>(&arguments_[i].storage());
    if (bound != nullptr && !text::isValidUtf8(*bound)) arguments_[i] = Value(text::repairUtf8(*bound));
    int rc = std::visit(
        detail::Overloaded{
            [&](std::monostate) { return sqlite3_bind_null(raw, position); },
            [&](std::int64_t integer) { return sqlite3_bind_int64(raw, position, integer); },
            [&](double real) { return sqlite3_bind_double(raw, position, real); },
            [&](const std::string& text) {
              return sqlite3_bind_text64(raw, position, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
            },
            [&](const Blob& blob) {
              return sqlite3_bind_blob64(raw, position, blob.data(), blob.size(), SQLITE_TRANSIENT);
            },
        },
        arguments_[i].storage());
    if (rc != SQLITE_OK) throw DatabaseError::fromConnection(db_, rc, sql_);
  }
}

bool Statement::step() {
  int rc = sqlite3_step(statement_.get());
  followReprepare();
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  throw DatabaseError::fromConnection(db_, rc, sql_);
}

void Statement::reset() { sqlite3_reset(statement_.get()); }

int Statement::columnCount() const { return static_cast<int>(columnNames_.size()); }

}  // namespace vorn::db
