// Descriptions of SQLite failures: code, message and the failed statement, never its arguments.
#include "Database/DatabaseError.hpp"

#include <sqlite3.h>

#include <string_view>

#include "Text/Text.hpp"

namespace vorn::db {

namespace {

// Semicolons, white space and line breaks, as ICU classes them.
bool isTrimmedFromStatement(char32_t c) { return c == U';' || text::isWhiteSpaceOrLineBreak(c); }

std::string describe(int extendedCode, const std::optional<std::string>& message, const std::optional<std::string>& sql) {
  // Only the primary code is printed: an extended code of 787 shows as "SQLite error 19", while
  // the full code stays available from extendedCode().
  std::string text = "SQLite error " + std::to_string(extendedCode & 0xff);
  if (message) text += ": " + *message;
  if (sql) text += " - while executing `" + trimmedStatement(*sql) + "`";
  return text;
}

}  // namespace

std::string trimmedStatement(std::string_view sql) {
  // Trims both ends only, e.g. "  SELECT 1;\n" becomes "SELECT 1"; semicolons inside the text
  // stay.
  return std::string(text::trimmed(sql, isTrimmedFromStatement));
}

DatabaseError::DatabaseError(int extendedCode, std::optional<std::string> message, std::optional<std::string> sql)
    : std::runtime_error(describe(extendedCode, message, sql)),
      extendedCode_(extendedCode),
      message_(std::move(message)),
      sql_(std::move(sql)) {}

DatabaseError DatabaseError::fromConnection(sqlite3* db, int rc, std::optional<std::string> sql) {
  int code = rc;
  std::optional<std::string> message;
  if (db != nullptr) {
    int extended = sqlite3_extended_errcode(db);
    // The connection's extended code is taken only when its low byte matches rc; otherwise rc is
    // kept as given.
    if ((extended & 0xff) == (rc & 0xff)) code = extended;
    if (const char* text = sqlite3_errmsg(db)) message = text;
  } else if (const char* text = sqlite3_errstr(rc)) {
    message = text;
  }
  return DatabaseError(code, std::move(message), std::move(sql));
}

}  // namespace vorn::db
