// The error of every failing SQLite call, described as the client sees it.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>

struct sqlite3;

namespace vorn::db {

class DatabaseError : public std::runtime_error {
 public:
  DatabaseError(int extendedCode, std::optional<std::string> message, std::optional<std::string> sql = std::nullopt);

  // Builds the error from the connection's last failure; rc is the code the failing call returned.
  static DatabaseError fromConnection(sqlite3* db, int rc, std::optional<std::string> sql = std::nullopt);

  int extendedCode() const { return extendedCode_; }
  int primaryCode() const { return extendedCode_ & 0xff; }
  const std::optional<std::string>& message() const { return message_; }
  const std::optional<std::string>& sql() const { return sql_; }

 private:
  int extendedCode_;
  std::optional<std::string> message_;
  std::optional<std::string> sql_;
};

// Removes semicolons, white space and line breaks from both ends of a statement text.
std::string trimmedStatement(std::string_view sql);

}  // namespace vorn::db
