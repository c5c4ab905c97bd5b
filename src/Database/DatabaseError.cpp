// Descriptions of SQLite failures: code, message and the failed statement, never its arguments.
#include "Database/DatabaseError.hpp"

#include <sqlite3.h>

#include <string_view>

namespace vorn::db {

namespace {

// Decodes the code point that ends at `end` (exclusive), returning its length, or 0 when ill-formed.
std::size_t lastCodePoint(std::string_view text, std::size_t end, char32_t& codePoint) {
  std::size_t start = end;
  while (start > 0 && (static_cast<unsigned char>(text[start - 1]) & 0xC0) == 0x80 && end - start < 3) --start;
  if (start == 0) return 0;
  --start;
  auto lead = static_cast<unsigned char>(text[start]);
  std::size_t length = end - start;
  std::size_t expected = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
  if (expected != length) return 0;
  char32_t value = expected == 1 ? lead : expected == 2 ? lead & 0x1F : expected == 3 ? lead & 0x0F : lead & 0x07;
  for (std::size_t i = start + 1; i < end; ++i) value = (value << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
  codePoint = value;
  return length;
}

std::size_t firstCodePoint(std::string_view text, std::size_t start, char32_t& codePoint) {
  auto lead = static_cast<unsigned char>(text[start]);
  std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
  if (length == 0 || start + length > text.size()) return 0;
  char32_t value = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
  for (std::size_t i = start + 1; i < start + length; ++i) {
    auto byte = static_cast<unsigned char>(text[i]);
    if ((byte & 0xC0) != 0x80) return 0;
    value = (value << 6) | (byte & 0x3F);
  }
  codePoint = value;
  return length;
}

bool isTrimmedFromStatement(char32_t c) {
  switch (c) {
    case ';':
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D:
    case 0x20: case 0x85: case 0xA0: case 0x1680:
    case 0x202F: case 0x205F: case 0x3000: case 0x2028: case 0x2029:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

std::string describe(int extendedCode, const std::optional<std::string>& message, const std::optional<std::string>& sql) {
  std::string text = "SQLite error " + std::to_string(extendedCode & 0xff);
  if (message) text += ": " + *message;
  if (sql) text += " - while executing `" + trimmedStatement(*sql) + "`";
  return text;
}

}  // namespace

std::string trimmedStatement(std::string_view sql) {
  std::size_t start = 0;
  std::size_t end = sql.size();
  char32_t c = 0;
  while (start < end) {
    std::size_t length = firstCodePoint(sql, start, c);
    if (length == 0 || !isTrimmedFromStatement(c)) break;
    start += length;
  }
  while (end > start) {
    std::size_t length = lastCodePoint(sql, end, c);
    if (length == 0 || !isTrimmedFromStatement(c)) break;
    end -= length;
  }
  return std::string(sql.substr(start, end - start));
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
    if ((extended & 0xff) == (rc & 0xff)) code = extended;
    if (const char* text = sqlite3_errmsg(db)) message = text;
  } else if (const char* text = sqlite3_errstr(rc)) {
    message = text;
  }
  return DatabaseError(code, std::move(message), std::move(sql));
}

}  // namespace vorn::db
