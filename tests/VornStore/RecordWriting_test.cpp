// Tests of writing row images: updates set the columns the table has, by key; inserts reuse their statement.
#include "VornStore/RecordWriting.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Database/Connection.hpp"

namespace vorn {
namespace {

std::vector<std::string> rows(const db::Connection& connection) {
  std::vector<std::string> out;
  connection.forEachRow("SELECT * FROM \"Note\" ORDER BY rowid", {}, [&](const db::Row& row) {
    std::string text;
    for (int i = 0; i < row.columnCount(); ++i) {
      if (i > 0) text += '|';
      text += row.isNull(i) ? std::string("NULL") : std::string(row.rawText(i));
    }
    out.push_back(text);
  });
  return out;
}

// A table whose column names differ from the image's in case, and which lacks one of its columns.
db::Connection noteTable() {
  db::Connection connection = db::Connection::openInMemory();
  connection.execute("CREATE TABLE \"Note\" (\"ID\" TEXT PRIMARY KEY, \"Body\" TEXT, \"pinned\" INTEGER)");
  connection.execute("INSERT INTO \"Note\" VALUES ('n1', 'old', 1), ('n2', 'other', 0)");
  return connection;
}

TEST(RecordWriting, updateSetsTheColumnsTheTableHasIgnoringCase) {
  db::Connection connection = noteTable();
  const RowImage image = {{"id", db::Value("n1")},
                          {"body", db::Value("new")},
                          {"archived", db::Value(1)},  // no such column: left out
                          {"PINNED", db::Value()}};
  EXPECT_EQ(updateRow(connection, "Note", image, "id"), 1);
  EXPECT_EQ(rows(connection), (std::vector<std::string>{"n1|new|NULL", "n2|other|0"}));
}

TEST(RecordWriting, updateCountsOnlyTheRowsItChangedItself) {
  db::Connection connection = noteTable();
  // A trigger that writes another row must not make a missing key look found.
  connection.execute(
      "CREATE TABLE log (entry TEXT); CREATE TRIGGER note_au AFTER UPDATE ON \"Note\" BEGIN "
      "INSERT INTO log VALUES (new.\"ID\"); INSERT INTO log VALUES (new.\"ID\"); END");
  const struct {
    const char* key;
    std::int64_t changes;
  } cases[] = {{"n2", 1}, {"missing", 0}, {"N2", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(updateRow(connection, "Note", {{"id", db::Value(c.key)}, {"body", db::Value("x")}}, "id"), c.changes);
  }
  // With nothing but the key to set, the count still tells whether the row exists.
  EXPECT_EQ(updateRow(connection, "Note", {{"id", db::Value("n1")}, {"gone", db::Value(1)}}, "id"), 1);
  EXPECT_EQ(updateRow(connection, "Note", {{"id", db::Value("n9")}}, "id"), 0);
}

TEST(RecordWriting, inserterTakesImagesOfDifferentShapes) {
  db::Connection connection = noteTable();
  RowInserter inserter(connection, "Note");
  EXPECT_EQ(inserter.insert({{"id", db::Value("n3")}, {"body", db::Value("a")}}), 3);
  EXPECT_EQ(inserter.insert({{"id", db::Value("n4")}, {"body", db::Value("b")}}), 4);
  EXPECT_EQ(inserter.insert({{"id", db::Value("n5")}, {"pinned", db::Value(1)}}), 5);
  EXPECT_EQ(insertRow(connection, "Note", {{"body", db::Value("c\"quoted")}, {"id", db::Value("n6")}}), 6);
  EXPECT_EQ(rows(connection), (std::vector<std::string>{"n1|old|1", "n2|other|0", "n3|a|NULL", "n4|b|NULL",
                                                        "n5|NULL|1", "n6|c\"quoted|NULL"}));
}

}  // namespace
}  // namespace vorn
