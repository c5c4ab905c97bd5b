// Tests of statements: texts bound as they will read back, and column names that follow a recompiled statement.
#include "Database/Statement.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Database/Connection.hpp"
#include "TestSupport.hpp"

namespace vorn::db {
namespace {

using vorn::testing::TemporaryDirectory;

const std::string kReplacement = "\xEF\xBF\xBD";

// The stored value's type and bytes, as "text:6DEFBFBD".
std::string storedForm(const Connection& connection) {
  Statement statement = connection.prepare("SELECT typeof(x) || ':' || hex(x) FROM t");
  EXPECT_TRUE(statement.step());
  return std::string(statement.row().rawText(0));
}

std::string hexOf(const std::string& bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) out += {kDigits[c >> 4], kDigits[c & 0xF]};
  return out;
}

TEST(StatementBind, storesATextAsEveryReadWillGiveItBack) {
  const struct {
    const char* name;
    std::string bound;
    std::string stored;
  } cases[] = {
      {"ASCII", "standup", "standup"},
      {"well-formed, not ASCII", "Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80",
       "Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
      {"empty", "", ""},
      {"a stray byte", "m\xFF", "m" + kReplacement},
      {"a cut-off sequence", "Ann\xE2\x82", "Ann" + kReplacement},
      {"a surrogate, byte by byte", "a\xED\xA0\x80z", "a" + kReplacement + kReplacement + kReplacement + "z"},
      {"an overlong slash", "\xC0\xAF", kReplacement + kReplacement},
      {"after a long ASCII run", std::string(40, 'x') + "\x80", std::string(40, 'x') + kReplacement},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Connection connection = Connection::openInMemory();
    connection.execute("CREATE TABLE t (x)");
    connection.execute("INSERT INTO t VALUES (?)", {c.bound});
    EXPECT_EQ(storedForm(connection), "text:" + hexOf(c.stored));
    // The remembered arguments, shown in decoding errors, are the values that were bound.
    const Statement select = connection.prepare("SELECT ?", {c.bound});
    EXPECT_EQ(select.arguments(), std::vector<Value>{Value(c.stored)});
  }
}

TEST(StatementBind, blobsStayBytesAndWellFormedTextsAreNotCopied) {
  Connection connection = Connection::openInMemory();
  connection.execute("CREATE TABLE t (x)");
  connection.execute("INSERT INTO t VALUES (?)", {Blob{'m', 0xFF}});
  EXPECT_EQ(storedForm(connection), "blob:6DFF");

  std::vector<Value> arguments = {Value(std::string(64, 'a') + "\xC3\xA9")};
  const char* bytes = std::get<std::string>(arguments[0].storage()).data();
  const Statement statement = connection.prepare("SELECT ?", std::move(arguments));
  EXPECT_EQ(std::get<std::string>(statement.arguments()[0].storage()).data(), bytes);
}

// Another connection changes the table between two runs of a prepared statement; SQLite compiles the statement
// again on the next step, and the names and lookups must be those of the new compilation.
TEST(StatementColumns, followTheSchemaThatAnotherConnectionChanged) {
  using Lookups = std::vector<std::pair<const char*, std::optional<int>>>;
  const struct {
    const char* change;
    std::vector<std::string> names;
    Lookups lookups;
    const char* row;
  } cases[] = {
      {"ALTER TABLE t ADD COLUMN d DEFAULT 4",
       {"a", "b", "c", "d"},
       {{"a", 0}, {"C", 2}, {"d", 3}, {"B", 1}},
       "[a:1 b:2 c:3 d:4]"},
      {"ALTER TABLE t DROP COLUMN b", {"a", "c"}, {{"a", 0}, {"B", std::nullopt}, {"c", 1}}, "[a:1 c:3]"},
      {"ALTER TABLE t RENAME COLUMN b TO e",
       {"a", "e", "c"},
       {{"a", 0}, {"b", std::nullopt}, {"c", 2}, {"E", 1}},
       "[a:1 e:2 c:3]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.change);
    const TemporaryDirectory directory;
    const std::string path = (directory / "t.sqlite").string();
    Connection connection = Connection::openReadWrite(path);
    connection.execute("CREATE TABLE t (a, b, c); INSERT INTO t VALUES (1, 2, 3)");
    Statement statement = connection.prepare("SELECT * FROM t");
    ASSERT_TRUE(statement.step());
    // Lookups in the order a record reads them, remembered for the rows to come.
    for (const char* name : {"a", "b", "c"}) EXPECT_TRUE(statement.indexOf(name).has_value());
    statement.reset();

    Connection::openReadWrite(path).execute(c.change);

    ASSERT_TRUE(statement.step());
    ASSERT_EQ(statement.columnCount(), static_cast<int>(c.names.size()));
    for (int i = 0; i < statement.columnCount(); ++i) EXPECT_EQ(statement.columnName(i), c.names[i]);
    const Row row = statement.row();
    for (const auto& [name, index] : c.lookups) {
      SCOPED_TRACE(name);
      EXPECT_EQ(row.indexOf(name), index);
    }
    EXPECT_EQ(row.integer(*row.indexOf("c")), 3);
    EXPECT_EQ(row.description(), c.row);
    EXPECT_FALSE(statement.step());
  }
}

}  // namespace
}  // namespace vorn::db
