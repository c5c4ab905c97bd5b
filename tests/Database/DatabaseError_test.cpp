// Tests of database error descriptions, built by hand and raised by SQLite itself.
#include "Database/DatabaseError.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "Database/Connection.hpp"
#include "TestSupport.hpp"

namespace vorn::db {
namespace {

// message and sql are optional, so an absent message and an empty one give different descriptions.
struct DescriptionCase {
  const char* name;
  int code;
  std::optional<std::string> message;
  std::optional<std::string> sql;
  const char* expected;
};

// The description is "SQLite error" plus the primary code, then ": message" when a message is
// given, then " - while executing `sql`" when a statement is given, with blanks and semicolons
// trimmed from both ends of the statement only.
TEST(DatabaseError, describesCodeMessageAndStatement) {
  // Trimming removes Unicode spaces and line breaks such as U+3000, U+0085 and U+2028, but not
  // U+200B, U+FEFF, ill-formed bytes or an overlong two-byte space; blanks inside the statement
  // stay.
  const DescriptionCase cases[] = {
      {"code only", 5, std::nullopt, std::nullopt, "SQLite error 5"},
      {"message", 1, "no such table: x", std::nullopt, "SQLite error 1: no such table: x"},
      {"empty message", 1, "", std::nullopt, "SQLite error 1: "},
      {"statement without message", 1, std::nullopt, "SELECT 1", "SQLite error 1 - while executing `SELECT 1`"},
      {"message and statement", 1, "boom", "SELECT 1", "SQLite error 1: boom - while executing `SELECT 1`"},
      {"semicolons and spaces", 1, "m", " ;; SELECT 1 ;; ", "SQLite error 1: m - while executing `SELECT 1`"},
      {"tab, no-break and ideographic spaces", 1, "m", "\t\u00A0\u3000SELECT 1\u3000\u00A0\t",
       "SQLite error 1: m - while executing `SELECT 1`"},
      {"other space separators", 1, "m", "\u1680\u2000\u200A\u202F\u205FSELECT 1\u2009",
       "SQLite error 1: m - while executing `SELECT 1`"},
      {"line breaks", 1, "m", "\n\r\v\f\u0085\u2028\u2029SELECT 1;\u2028\r\n",
       "SQLite error 1: m - while executing `SELECT 1`"},
      {"inner ones kept", 1, "m", "\n SELECT 1;\n\u3000 SELECT 2 ;\n",
       "SQLite error 1: m - while executing `SELECT 1;\n\u3000 SELECT 2`"},
      {"zero-width space is no blank", 1, "m", "\u200BSELECT 1\uFEFF",
       "SQLite error 1: m - while executing `\u200BSELECT 1\uFEFF`"},
      {"nothing but trimmed characters", 1, "m", " ;\n; ", "SQLite error 1: m - while executing ``"},
      {"ill-formed bytes at the ends stay", 1, "m", "\xE3\x80SELECT 1 \xFF",
       "SQLite error 1: m - while executing `\xE3\x80SELECT 1 \xFF`"},
      {"an overlong space is no space", 1, "m", "\xC0\xA0SELECT 1\xC0\xA0",
       "SQLite error 1: m - while executing `\xC0\xA0SELECT 1\xC0\xA0`"},
      {"primary code of an extended one", 787, "FOREIGN KEY constraint failed", std::nullopt,
       "SQLite error 19: FOREIGN KEY constraint failed"},
      {"busy snapshot", 517, "database is locked", std::nullopt, "SQLite error 5: database is locked"},
  };
  for (const DescriptionCase& c : cases) {
    SCOPED_TRACE(c.name);
    const DatabaseError error(c.code, c.message, c.sql);
    EXPECT_EQ(std::string(error.what()), c.expected);
    EXPECT_EQ(error.extendedCode(), c.code);
    // The primary code is the low byte: 517 & 0xff = 5 (2 × 256 + 5).
    EXPECT_EQ(error.primaryCode(), c.code & 0xff);
    // The accessors return the message and statement as given, untrimmed, while only what() is
    // trimmed.
    EXPECT_EQ(error.message(), c.message);
    EXPECT_EQ(error.sql(), c.sql);
  }
}

TEST(DatabaseError, syntaxErrorOnPrepareNamesTheStatement) {
  const Connection connection = Connection::openInMemory();
  try {
    connection.prepare("  SELEC 1;\n");
    FAIL() << "expected a syntax error";
  } catch (const DatabaseError& error) {
    // The leading spaces and the trailing ";\n" are gone from the described statement.
    EXPECT_EQ(std::string(error.what()), "SQLite error 1: near \"SELEC\": syntax error - while executing `SELEC 1`");
    EXPECT_EQ(error.extendedCode(), 1);
  }
}

// A failing step describes the statement text with its "?" placeholder, never the bound value, so
// the inserted text must not appear anywhere in what().
TEST(DatabaseError, constraintOnStepNeverShowsTheArguments) {
  Connection connection = Connection::openInMemory();
  connection.execute("CREATE TABLE secrets (value TEXT NOT NULL UNIQUE)");
  const std::string secret = "hunter2-top-secret";
  connection.execute("INSERT INTO secrets (value) VALUES (?)", {secret});
  try {
    connection.execute("INSERT INTO secrets (value) VALUES (?);", {secret});
    FAIL() << "expected a constraint failure";
  } catch (const DatabaseError& error) {
    const std::string description = error.what();
    EXPECT_EQ(description,
              "SQLite error 19: UNIQUE constraint failed: secrets.value - while executing "
              "`INSERT INTO secrets (value) VALUES (?)`");
    EXPECT_EQ(description.find(secret), std::string::npos);
    EXPECT_EQ(error.extendedCode(), 2067);
    EXPECT_EQ(error.primaryCode(), 19);
  }
}

// Two arguments for one placeholder fail already in prepare, with code 25.
TEST(DatabaseError, tooManyArgumentsIsARangeError) {
  Connection connection = Connection::openInMemory();
  EXPECT_THROW_MSG(connection.prepare("SELECT ?", {1, 2}), DatabaseError,
                   "SQLite error 25: column index out of range - while executing `SELECT ?`");
}

}  // namespace
}  // namespace vorn::db
