// Tests of rows: lookup by name ignoring case, raw column texts, values and the row's rendering.
#include "Database/Row.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Database/Connection.hpp"
#include "Database/Statement.hpp"

namespace vorn::db {
namespace {

// The single row of `sql`, stepped and ready to read.
class OneRow {
 public:
  // Prepares `sql` with `arguments` moved in and steps it once, so a query that yields no row
  // fails the test here.
  OneRow(const Connection& connection, const std::string& sql, std::vector<Value> arguments = {})
      : statement_(connection.prepare(sql, std::move(arguments))) {
    EXPECT_TRUE(statement_.step());
  }
  // A fresh Row is built from the stepped statement on each call, which is why tests can call
  // row() several times over.
  Row row() const { return statement_.row(); }

 private:
  Statement statement_;
};

TEST(Row, findsColumnsIgnoringCase) {
  const Connection connection = Connection::openInMemory();
  // Columns 3, 4 and 5 all spell "a" in some case, so only the leftmost may ever be found. "ÉTÉ"
  // tests lower-casing past ASCII, and "Straße" tests that ß is never expanded.
  const OneRow one(connection, "SELECT 1 AS createdAt, 2 AS \"ÉTÉ\", 3 AS \"Straße\", 4 AS a, 5 AS A, 6 AS \"a\"");
  const Row row = one.row();
  struct Case {
    const char* name;
    std::optional<int> expected;
  };
  // "STRASSE" finds nothing because ß lower-cases to itself, not to "ss". "created" and "" find
  // nothing because a lookup matches a whole name, never a prefix.
  const Case cases[] = {
      {"createdAt", 0}, {"CREATEDAT", 0}, {"createdat", 0}, {"été", 1}, {"ÉTÉ", 1}, {"Été", 1},
      {"STRASSE", std::nullopt}, {"straße", 2}, {"a", 3}, {"A", 3}, {"b", std::nullopt}, {"", std::nullopt},
      {"created", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(row.indexOf(c.name), c.expected);
  }
  EXPECT_EQ(row.columnCount(), 6);
  // Names read back as written in the SQL; only the lookup ignores case.
  EXPECT_EQ(row.columnName(1), "ÉTÉ");
}

TEST(Row, leftmostOfDuplicateNamesWins) {
  const Connection connection = Connection::openInMemory();
  const OneRow one(connection, "SELECT 1 AS a, 2 AS A");
  EXPECT_EQ(one.row().indexOf("a"), 0);
  EXPECT_EQ(one.row().indexOf("A"), 0);
  // The value 1 proves index 0 is the first column, not merely the first name to match.
  EXPECT_EQ(one.row().integer(*one.row().indexOf("A")), 1);
}

// A record reads its fields in one order from every row; lookups in another order, or of other names, must not
// be answered from the order seen before.
TEST(Row, findsColumnsWhateverOrderEachRowAsksIn) {
  const Connection connection = Connection::openInMemory();
  // The subquery yields two rows, but the loop below never steps. Lookups are answered from the
  // column names alone, and each lookup set stands for one record reading its fields.
  Statement statement = connection.prepare("SELECT 1 AS id, 2 AS Text, 3 AS start FROM (SELECT 1 UNION ALL SELECT 2)");
  const std::vector<std::vector<std::pair<const char*, std::optional<int>>>> rows = {
      {{"id", 0}, {"text", 1}, {"start", 2}},
      {{"id", 0}, {"text", 1}, {"start", 2}},
      {{"start", 2}, {"ID", 0}, {"none", std::nullopt}, {"TEXT", 1}},
  };
  for (int pass = 0; pass < 2; ++pass) {
    // The second pass checks that whatever order was remembered before reset() still gives right
    // answers.
    statement.reset();
    for (const auto& lookups : rows) {
      for (const auto& [name, expected] : lookups) {
        SCOPED_TRACE(name);
        EXPECT_EQ(statement.row().indexOf(name), expected);
      }
    }
  }
  // The lookups must not have consumed or ended the statement: its first row is still there to
  // step to.
  EXPECT_TRUE(statement.step());
}

TEST(Row, givesTheTextSqliteGivesForEveryType) {
  const Connection connection = Connection::openInMemory();
  const OneRow one(connection, "SELECT 42, -7, 1.5, 0.1, 1e300, x'41FF00', NULL, 'é', x''");
  const Row row = one.row();
  EXPECT_EQ(row.rawText(0), "42");
  EXPECT_EQ(row.rawText(1), "-7");
  EXPECT_EQ(row.rawText(2), "1.5");
  EXPECT_EQ(row.rawText(3), "0.1");
  // Reals come back as SQLite's own text, so 1e300 reads "1.0e+300" and not the C++ default form.
  EXPECT_EQ(row.rawText(4), "1.0e+300");
  // The length 3 keeps the trailing NUL byte, so a blob's raw text must carry its full size past
  // any zero.
  EXPECT_EQ(row.rawText(5), std::string("A\xFF\0", 3));
  EXPECT_EQ(row.rawText(6), "");
  EXPECT_EQ(row.rawText(7), "é");
  EXPECT_EQ(row.rawText(8), "");
  EXPECT_EQ(row.type(6), ColumnType::null);
  EXPECT_TRUE(row.isNull(6));
  // NULL and an empty blob both read as ""; only type() tells them apart.
  EXPECT_EQ(row.type(8), ColumnType::blob);
}

// Each column is first read as another type, which can make SQLite convert its stored form. type()
// and value() must still report what the query produced.
TEST(Row, keepsTheStoredTypeAfterATextRead) {
  const Connection connection = Connection::openInMemory();
  const OneRow one(connection, "SELECT 42, 1.5, '7', x'FF00', '8'");
  const Row row = one.row();
  (void)row.rawText(0);
  (void)row.rawText(1);
  (void)row.real(2);
  EXPECT_EQ(row.rawText(3), std::string("\xFF\0", 2));
  (void)row.integer(4);
  EXPECT_EQ(row.type(0), ColumnType::integer);
  EXPECT_EQ(row.type(1), ColumnType::real);
  EXPECT_EQ(row.type(2), ColumnType::text);
  EXPECT_EQ(row.type(3), ColumnType::blob);
  EXPECT_EQ(row.type(4), ColumnType::text);
  EXPECT_EQ(row.value(0), Value(42));
  EXPECT_EQ(row.value(1), Value(1.5));
  EXPECT_EQ(row.value(2), Value("7"));
  EXPECT_EQ(row.value(3), Value(Blob{0xFF, 0x00}));
  EXPECT_EQ(row.value(4), Value("8"));
  // Without AS, each column's name is its SQL expression, so the entries pair the literal with its
  // rendered value.
  EXPECT_EQ(row.description(), "[42:42 1.5:1.5 '7':\"7\" x'FF00':Data(2 bytes) '8':\"8\"]");
}

TEST(Row, convertsNumbersAsSqliteDoes) {
  const Connection connection = Connection::openInMemory();
  const OneRow one(connection, "SELECT '2.5', 'abc', 7, 9.99, -9.99, NULL");
  const Row row = one.row();
  EXPECT_EQ(row.real(0), 2.5);
  // A text that is not a number converts to zero, both as a real here and as an integer below.
  EXPECT_EQ(row.real(1), 0.0);
  EXPECT_EQ(row.real(2), 7.0);
  // Reals convert to integers by truncation toward zero: 9.99 gives 9, and -9.99 gives -9.
  EXPECT_EQ(row.integer(3), 9);
  EXPECT_EQ(row.integer(4), -9);
  EXPECT_EQ(row.integer(1), 0);
  EXPECT_TRUE(row.isNull(5));
  EXPECT_FALSE(row.isNull(0));
}

TEST(Row, describesItselfWithStatementAndArguments) {
  const Connection connection = Connection::openInMemory();
  const OneRow one(connection,
                   "\n  SELECT 1 AS a, 'x\"y' AS b, NULL AS c, x'0102' AS d, 2.5 AS e, ? AS f, '' AS \"\" ;\n",
                   {Value("arg")});
  const Row row = one.row();
  // The empty column name still gets its colon. The double quote inside b's text is escaped with a
  // backslash, and the bound argument shows as f's value.
  EXPECT_EQ(row.description(), "[a:1 b:\"x\\\"y\" c:NULL d:Data(2 bytes) e:2.5 f:\"arg\" :\"\"]");
  // The leading newline and spaces and the trailing " ;\n" are trimmed from the remembered SQL.
  EXPECT_EQ(row.sql(), "SELECT 1 AS a, 'x\"y' AS b, NULL AS c, x'0102' AS d, 2.5 AS e, ? AS f, '' AS \"\"");
  EXPECT_EQ(row.arguments(), std::vector<Value>{Value("arg")});
  EXPECT_EQ(row.value(3), Value(Blob{1, 2}));
}

TEST(Row, describesARowWithoutColumnsOrArguments) {
  Connection connection = Connection::openInMemory();
  connection.execute("CREATE TABLE t (a)");
  connection.execute("INSERT INTO t VALUES (NULL)");
  const OneRow one(connection, "SELECT a AS \"A b\" FROM t");
  // The name "A b" keeps its space and case, and a NULL column renders as NULL.
  EXPECT_EQ(one.row().description(), "[A b:NULL]");
  EXPECT_EQ(one.row().arguments(), std::vector<Value>{});
}

}  // namespace
}  // namespace vorn::db
