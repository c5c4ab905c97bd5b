// Tests of the schema: the stored texts of a new file, partial upgrades, and the full-text triggers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Database/DatabaseError.hpp"
#include "Fixtures.hpp"
#include "TestSupport.hpp"
#include "VornStore/Models.hpp"
#include "VornStore/Store.hpp"

namespace vorn {
namespace {

using Texts = std::vector<std::string>;
using testing::createDatabaseFile;
using testing::insertLine;
using testing::insertMeeting;
using testing::makeMeeting;
using testing::migratedInMemory;
using testing::TemporaryDirectory;

// Migration identifiers in the order they are applied and recorded. Tests compare against
// prefixes, so begin() + 5 runs through "v5-calendar" and begin() + 7 through
// "v7-dictation-raw-text".
const Texts kAllIdentifiers = {"v1",          "v2-speaker-labels", "v3-room-speakers",      "v4-template",
                               "v5-calendar", "v6-dictation",      "v7-dictation-raw-text", "v8-speaker-source"};

// Each row becomes one string of its columns' raw texts joined by "|", so whole result sets
// compare as vectors of strings.
Texts texts(const db::Connection& connection, const std::string& sql, std::vector<db::Value> arguments = {}) {
  Texts out;
  connection.forEachRow(sql, std::move(arguments), [&](const db::Row& row) {
    std::string line;
    for (int i = 0; i < row.columnCount(); ++i) {
      if (i > 0) line += '|';
      line += row.rawText(i);
    }
    out.push_back(line);
  });
  return out;
}

// Ordering by rowid gives the identifiers in the order they were recorded, which the tests compare
// with kAllIdentifiers.
Texts recordedIdentifiers(db::DatabaseWriter& writer) {
  return writer.read(
      [](const db::Connection& c) { return texts(c, "SELECT identifier FROM jask_migrations ORDER BY rowid"); });
}

bool hasColumn(db::DatabaseWriter& writer, const std::string& table, const std::string& column) {
  return writer.read([&](const db::Connection& c) {
    return c.fetchInteger("SELECT count(*) FROM pragma_table_info(?) WHERE name = ?", {table, column}) == 1;
  });
}

// Row ids of the full-text rows that match `pattern`.
Texts matches(const db::Connection& connection, const std::string& table, const std::string& pattern) {
  // The table name is pasted into the SQL inside double quotes, and the pattern is bound, so the
  // FTS5 query syntax (column filters, OR) stays available to the caller.
  return texts(connection, "SELECT rowid FROM \"" + table + "\" WHERE \"" + table + "\" MATCH ? ORDER BY rowid",
               {pattern});
}

// Fails when a full-text index disagrees with its content table. Without the rank argument, SQLite
// 3.40 checks only the index itself and passes one that has fallen out of step with its content.
void checkIntegrity(db::Connection& connection, const std::string& table) {
  // A failed check surfaces as db::DatabaseError from execute, as the drift test below expects.
  connection.execute("INSERT INTO \"" + table + "\"(\"" + table + "\", rank) VALUES('integrity-check', 1)");
}

// Listing sqlite_master by rowid gives creation order, so this pins both the exact SQL texts and
// the order of all migrations. Both full-text tables are external-content: meetingFts keys on
// meeting's rowid, and transcriptLineFts keys on transcriptLine's id.
TEST(Schema, aNewDatabaseHoldsExactlyTheStoredTexts) {
  db::DatabaseQueue queue = migratedInMemory();
  const Texts expected = {
      "table|jask_migrations|CREATE TABLE jask_migrations (identifier TEXT NOT NULL PRIMARY KEY)",
      "table|meeting|CREATE TABLE \"meeting\" (\"id\" TEXT PRIMARY KEY NOT NULL, \"title\" TEXT NOT NULL DEFAULT '', "
      "\"createdAt\" DATETIME NOT NULL, \"endedAt\" DATETIME, \"status\" TEXT NOT NULL, \"userNotes\" TEXT NOT NULL "
      "DEFAULT '', \"enhancedNotes\" TEXT, \"errorMessage\" TEXT, \"roomSpeakers\" INTEGER, \"template\" TEXT, "
      "\"attendees\" TEXT NOT NULL DEFAULT '[]', \"calendarEventId\" TEXT)",
      "index|meeting_on_createdAt|CREATE INDEX \"meeting_on_createdAt\" ON \"meeting\"(\"createdAt\")",
      "table|transcriptLine|CREATE TABLE \"transcriptLine\" (\"id\" INTEGER PRIMARY KEY AUTOINCREMENT, \"meetingId\" "
      "TEXT NOT NULL REFERENCES \"meeting\"(\"id\") ON DELETE CASCADE, \"speaker\" TEXT NOT NULL, \"start\" DOUBLE "
      "NOT NULL, \"end\" DOUBLE NOT NULL, \"text\" TEXT NOT NULL, \"speakerLabel\" TEXT, \"speakerSource\" TEXT)",
      "index|transcriptLine_on_meetingId|CREATE INDEX \"transcriptLine_on_meetingId\" ON "
      "\"transcriptLine\"(\"meetingId\")",
      "table|meetingFts|CREATE VIRTUAL TABLE \"meetingFts\" USING fts5(title, userNotes, enhancedNotes, "
      "tokenize='''porter'' ''unicode61''', content='meeting')",
      "trigger|__meetingFts_ai|CREATE TRIGGER \"__meetingFts_ai\" AFTER INSERT ON \"meeting\" BEGIN\n"
      "    INSERT INTO \"meetingFts\"(\"rowid\", \"title\", \"userNotes\", \"enhancedNotes\") VALUES (new.\"rowid\", "
      "new.\"title\", new.\"userNotes\", new.\"enhancedNotes\");\n"
      "END",
      "trigger|__meetingFts_ad|CREATE TRIGGER \"__meetingFts_ad\" AFTER DELETE ON \"meeting\" BEGIN\n"
      "    INSERT INTO \"meetingFts\"(\"meetingFts\", \"rowid\", \"title\", \"userNotes\", \"enhancedNotes\") "
      "VALUES('delete', old.\"rowid\", old.\"title\", old.\"userNotes\", old.\"enhancedNotes\");\n"
      "END",
      "trigger|__meetingFts_au|CREATE TRIGGER \"__meetingFts_au\" AFTER UPDATE ON \"meeting\" BEGIN\n"
      "    INSERT INTO \"meetingFts\"(\"meetingFts\", \"rowid\", \"title\", \"userNotes\", \"enhancedNotes\") "
      "VALUES('delete', old.\"rowid\", old.\"title\", old.\"userNotes\", old.\"enhancedNotes\");\n"
      "    INSERT INTO \"meetingFts\"(\"rowid\", \"title\", \"userNotes\", \"enhancedNotes\") VALUES (new.\"rowid\", "
      "new.\"title\", new.\"userNotes\", new.\"enhancedNotes\");\n"
      "END",
      "table|transcriptLineFts|CREATE VIRTUAL TABLE \"transcriptLineFts\" USING fts5(text, "
      "tokenize='''porter'' ''unicode61''', content='transcriptLine', content_rowid='id')",
      "trigger|__transcriptLineFts_ai|CREATE TRIGGER \"__transcriptLineFts_ai\" AFTER INSERT ON \"transcriptLine\" "
      "BEGIN\n"
      "    INSERT INTO \"transcriptLineFts\"(\"rowid\", \"text\") VALUES (new.\"id\", new.\"text\");\n"
      "END",
      "trigger|__transcriptLineFts_ad|CREATE TRIGGER \"__transcriptLineFts_ad\" AFTER DELETE ON \"transcriptLine\" "
      "BEGIN\n"
      "    INSERT INTO \"transcriptLineFts\"(\"transcriptLineFts\", \"rowid\", \"text\") VALUES('delete', old.\"id\", "
      "old.\"text\");\n"
      "END",
      "trigger|__transcriptLineFts_au|CREATE TRIGGER \"__transcriptLineFts_au\" AFTER UPDATE ON \"transcriptLine\" "
      "BEGIN\n"
      "    INSERT INTO \"transcriptLineFts\"(\"transcriptLineFts\", \"rowid\", \"text\") VALUES('delete', old.\"id\", "
      "old.\"text\");\n"
      "    INSERT INTO \"transcriptLineFts\"(\"rowid\", \"text\") VALUES (new.\"id\", new.\"text\");\n"
      "END",
      "table|dictation|CREATE TABLE \"dictation\" (\"id\" INTEGER PRIMARY KEY AUTOINCREMENT, \"createdAt\" DATETIME "
      "NOT NULL, \"text\" TEXT NOT NULL, \"appName\" TEXT NOT NULL DEFAULT '', \"outcome\" TEXT NOT NULL, "
      "\"rawText\" TEXT)",
      "index|dictation_on_createdAt|CREATE INDEX \"dictation_on_createdAt\" ON \"dictation\"(\"createdAt\")",
  };
  // The name filter excludes only rows of type 'table'. The __*Fts_* triggers also match '*Fts_*',
  // so they stay in the list.
  queue.read([&](const db::Connection& connection) {
    // SQLite's own tables and indexes and the FTS5 shadow tables are SQLite's business.
    EXPECT_EQ(texts(connection,
                    "SELECT type, name, sql FROM sqlite_master WHERE name NOT GLOB 'sqlite_*' "
                    "AND NOT (type = 'table' AND name GLOB '*Fts_*') ORDER BY rowid"),
              expected);
  });
  // A new database records every identifier, in application order.
  EXPECT_EQ(recordedIdentifiers(queue), kAllIdentifiers);
}

// The file starts with the first five migrations recorded.
TEST(Schema, anOlderFileReceivesTheMissingMigrationsEachCommittedAlone) {
  const TemporaryDirectory directory;
  const auto path = directory / "vorn.sqlite";
  createDatabaseFile(path, "v5-calendar");
  db::DatabaseQueue queue(db::Connection::openReadWrite(path.string()));
  EXPECT_EQ(recordedIdentifiers(queue), Texts(kAllIdentifiers.begin(), kAllIdentifiers.begin() + 5));
  // A column that "v8-speaker-source" is about to add makes only that migration fail.
  queue.write([](db::Connection& c) { c.execute("ALTER TABLE \"transcriptLine\" ADD COLUMN \"speakerSource\" TEXT"); });

  // The failing "v8-speaker-source" throws, yet seven identifiers are recorded and dictation has
  // rawText. So v6 and v7 were each committed before v8 ran, and only v8 was undone.
  EXPECT_THROW_MSG(Store::migrator().migrate(queue), db::DatabaseError,
                   "SQLite error 1: duplicate column name: speakerSource - while executing "
                   "`ALTER TABLE \"transcriptLine\" ADD COLUMN \"speakerSource\" TEXT`");
  EXPECT_EQ(recordedIdentifiers(queue), Texts(kAllIdentifiers.begin(), kAllIdentifiers.begin() + 7));
  EXPECT_TRUE(hasColumn(queue, "dictation", "rawText"));

  // Once the conflicting column is gone, a second run applies only v8 and adds the column itself.
  queue.write([](db::Connection& c) { c.execute("ALTER TABLE \"transcriptLine\" DROP COLUMN \"speakerSource\""); });
  Store::migrator().migrate(queue);
  EXPECT_EQ(recordedIdentifiers(queue), kAllIdentifiers);
  EXPECT_TRUE(hasColumn(queue, "transcriptLine", "speakerSource"));
}

// A meeting table created beforehand makes the very first migration's CREATE TABLE fail. The
// message shows all of v1's statements as one execution.
TEST(Schema, aStatementThatFailsRollsBackItsMigration) {
  db::DatabaseQueue queue = db::DatabaseQueue::inMemory();
  queue.write([](db::Connection& c) { c.execute("CREATE TABLE \"meeting\" (id TEXT)"); });
  EXPECT_THROW_MSG(Store::migrator().migrate(queue), db::DatabaseError,
                   "SQLite error 1: table \"meeting\" already exists - while executing "
                   "`CREATE TABLE \"meeting\" (\"id\" TEXT PRIMARY KEY NOT NULL, \"title\" TEXT NOT NULL DEFAULT '', "
                   "\"createdAt\" DATETIME NOT NULL, \"endedAt\" DATETIME, \"status\" TEXT NOT NULL, "
                   "\"userNotes\" TEXT NOT NULL DEFAULT '', \"enhancedNotes\" TEXT, \"errorMessage\" TEXT); "
                   "CREATE INDEX \"meeting_on_createdAt\" ON \"meeting\"(\"createdAt\")`");
  // Nothing is recorded and transcriptLine does not exist, so the statements of the failed v1 were
  // rolled back together.
  EXPECT_EQ(recordedIdentifiers(queue), Texts{});
  EXPECT_FALSE(hasColumn(queue, "transcriptLine", "id"));
}

// An identifier the migrator does not know is left in place and stays after all known ones.
// migrate neither removes it nor fails on it.
TEST(Schema, extraIdentifiersAreKept) {
  const TemporaryDirectory directory;
  const auto path = directory / "vorn.sqlite";
  createDatabaseFile(path);
  db::DatabaseQueue queue(db::Connection::openReadWrite(path.string()));
  queue.write([](db::Connection& c) { c.execute("INSERT INTO jask_migrations VALUES ('v9-from-the-future')"); });
  Store::migrator().migrate(queue);
  Texts expected = kAllIdentifiers;
  expected.push_back("v9-from-the-future");
  EXPECT_EQ(recordedIdentifiers(queue), expected);
}

TEST(Schema, anOrphanLineFailsTheNextPendingMigration) {
  const TemporaryDirectory directory;
  const auto path = directory / "vorn.sqlite";
  createDatabaseFile(path, "v7-dictation-raw-text");
  db::DatabaseQueue queue(db::Connection::openReadWrite(path.string()));
  queue.exclusive([](db::Connection& c) {
    c.execute("PRAGMA foreign_keys = OFF");
    c.execute("INSERT INTO \"transcriptLine\" (meetingId, speaker, start, \"end\", text) "
              "VALUES ('ghost', 'me', 0, 1, 'hello')");
    c.execute("PRAGMA foreign_keys = ON");
  });
  // Running twice shows the failure is repeatable. Each time v8 is rolled back, speakerSource is
  // not added and only seven identifiers remain.
  for (int attempt = 0; attempt < 2; ++attempt) {
    SCOPED_TRACE(attempt);
    try {
      Store::migrator().migrate(queue);
      ADD_FAILURE() << "expected a foreign-key violation";
    } catch (const db::DatabaseError& error) {
      EXPECT_EQ(error.extendedCode(), 787);
      EXPECT_EQ(std::string(error.what()),
                "SQLite error 19: FOREIGN KEY constraint violation - from transcriptLine(meetingId) to meeting(id) - "
                "while executing `PRAGMA foreign_key_check`");
    }
    EXPECT_FALSE(hasColumn(queue, "transcriptLine", "speakerSource"));
    EXPECT_EQ(recordedIdentifiers(queue), Texts(kAllIdentifiers.begin(), kAllIdentifiers.begin() + 7));
  }
}

// The full-text rows share the meeting's rowid. The second insert gets rowid 2, and that value is
// what matches return.
TEST(Schema, meetingFtsFollowsInsertUpdateAndDelete) {
  db::DatabaseQueue queue = migratedInMemory();
  queue.write([](db::Connection& c) {
    insertMeeting(c, makeMeeting("b-first", "Unrelated", "2024-03-05 09:00:00.000"));
    Meeting meeting = makeMeeting("a-second", "Quarterly planning", "2024-03-05 10:00:00.000");
    meeting.userNotes = "budget talk";
    insertMeeting(c, meeting);
    const std::string rowid = std::to_string(c.fetchInteger("SELECT rowid FROM meeting WHERE id = 'a-second'"));
    EXPECT_EQ(rowid, "2");
    EXPECT_EQ(matches(c, "meetingFts", "quarterly"), Texts{rowid});
    EXPECT_EQ(matches(c, "meetingFts", "budget"), Texts{rowid});
    // The column filter restricts the query to enhancedNotes. "budget" is only in userNotes, so
    // nothing matches.
    EXPECT_EQ(matches(c, "meetingFts", "enhancedNotes : budget"), Texts{});
    checkIntegrity(c, "meetingFts");

    meeting.title = "Roadmap review";
    meeting.enhancedNotes = "summary of the roadmap";
    // The update goes through the row-image path, and the update trigger replaces the old title
    // with the new one in the index.
    testing::updateRow(c, Meeting::databaseTableName, meeting.rowImage(), "id");
    EXPECT_EQ(matches(c, "meetingFts", "quarterly"), Texts{});
    EXPECT_EQ(matches(c, "meetingFts", "roadmap"), Texts{rowid});
    EXPECT_EQ(matches(c, "meetingFts", "enhancedNotes : summary"), Texts{rowid});
    checkIntegrity(c, "meetingFts");

    // An update of a column that is not indexed replaces the full-text row all the same.
    c.execute("UPDATE meeting SET status = 'failed', enhancedNotes = NULL WHERE id = 'a-second'");
    // enhancedNotes set to NULL drops "summary" from the index.
    EXPECT_EQ(matches(c, "meetingFts", "summary"), Texts{});
    checkIntegrity(c, "meetingFts");

    c.execute("DELETE FROM meeting WHERE id = 'a-second'");
    EXPECT_EQ(matches(c, "meetingFts", "roadmap"), Texts{});
    // The delete trigger removes only the deleted meeting's row. The first meeting, rowid 1, is
    // still found.
    EXPECT_EQ(matches(c, "meetingFts", "unrelated"), Texts{"1"});
    checkIntegrity(c, "meetingFts");
  });
}

// Each drift puts the index out of step with its content. The first inserts an index row, rowid
// 99, with no content row. The other two drop the update trigger and then change the content, so
// the index keeps the old words.
TEST(Schema, theIntegrityCheckCatchesAnIndexOutOfStepWithItsContent) {
  struct Case {
    const char* what;
    const char* table;
    const char* drift;
  };
  const Case cases[] = {
      {"an index row without content", "meetingFts",
       "INSERT INTO meetingFts(rowid, title, userNotes, enhancedNotes) VALUES (99, 'ghost', '', '')"},
      {"a title changed behind the index", "meetingFts",
       "DROP TRIGGER \"__meetingFts_au\"; UPDATE meeting SET title = 'Renamed' WHERE id = 'm1'"},
      {"a line changed behind the index", "transcriptLineFts",
       "DROP TRIGGER \"__transcriptLineFts_au\"; UPDATE transcriptLine SET text = 'other words'"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    db::DatabaseQueue queue = migratedInMemory();
    queue.write([&](db::Connection& c) {
      insertMeeting(c, makeMeeting("m1", "Planning", "2024-03-05 09:00:00.000"));
      c.execute("INSERT INTO transcriptLine (meetingId, speaker, start, \"end\", text) "
                "VALUES ('m1', 'me', 0, 1, 'hello there')");
      // The check passes before the drift, so the failure that follows comes from the drift alone.
      checkIntegrity(c, test.table);
      c.execute(test.drift);
      EXPECT_THROW(checkIntegrity(c, test.table), db::DatabaseError);
    });
  }
}

// unicode61 folds "é" to "e", and the porter stemmer reduces both the stored and the queried
// forms. "Résumés" therefore matches "resume", and "planned" matches "planning".
TEST(Schema, fullTextUsesPorterOverUnicode61) {
  db::DatabaseQueue queue = migratedInMemory();
  queue.write([](db::Connection& c) {
    insertMeeting(c, makeMeeting("m1", "R\u00e9sum\u00e9s planned", "2024-03-05 09:00:00.000"));
    EXPECT_EQ(matches(c, "meetingFts", "resume"), Texts{"1"});
    EXPECT_EQ(matches(c, "meetingFts", "planning"), Texts{"1"});
  });
}

// A meeting written before "v5-calendar" has no attendees or calendar columns. After the rest of
// the migrations it reads the defaults: attendees '[]' and calendarEventId NULL.
TEST(Schema, meetingsFromBeforeTheCalendarMigrationHaveNoAttendees) {
  db::DatabaseQueue queue = db::DatabaseQueue::inMemory();
  Store::migrator().migrate(queue, "v4-template");
  queue.write([](db::Connection& c) {
    c.execute("INSERT INTO meeting (id, title, createdAt, status, \"template\") "
              "VALUES ('old', 'Old', '2023-01-02 03:04:05.000', 'ready', 'tpl')");
  });
  Store::migrator().migrate(queue);
  queue.read([](const db::Connection& c) {
    EXPECT_EQ(texts(c, "SELECT attendees, typeof(calendarEventId) FROM meeting"), Texts{"[]|null"});
    const std::optional<Meeting> meeting = c.fetchOne<Meeting>("SELECT * FROM meeting");
    ASSERT_TRUE(meeting.has_value());
    EXPECT_EQ(meeting->attendees, Texts{});
    EXPECT_EQ(meeting->templateName, "tpl");
    EXPECT_EQ(meeting->userNotes, "");
  });
}

// Line ids are 1 to 3 in insert order. Their full-text rows use the same ids.
TEST(Schema, deletingAMeetingDeletesItsLinesAndTheirIndex) {
  db::DatabaseQueue queue = migratedInMemory();
  queue.write([](db::Connection& c) {
    insertMeeting(c, makeMeeting("m1", "One", "2024-03-05 09:00:00.000"));
    insertMeeting(c, makeMeeting("m2", "Two", "2024-03-05 10:00:00.000"));
    insertLine(c, TranscriptLine(std::nullopt, "m1", Speaker::me, 0, 1, "hello budget"));
    insertLine(c, TranscriptLine(std::nullopt, "m1", Speaker::them, 1, 2, "budget again"));
    const TranscriptLine kept = insertLine(c, TranscriptLine(std::nullopt, "m2", Speaker::them, 0, 1, "budget too"));
    EXPECT_EQ(matches(c, "transcriptLineFts", "budget"), (Texts{"1", "2", "3"}));

    c.execute("UPDATE transcriptLine SET text = 'changed words' WHERE id = 2");
    EXPECT_EQ(matches(c, "transcriptLineFts", "budget"), (Texts{"1", "3"}));
    EXPECT_EQ(matches(c, "transcriptLineFts", "change"), Texts{"2"});

    // The cascade removes m1's lines, and the delete trigger also fires for those cascaded
    // deletes, so their index rows go too.
    c.execute("DELETE FROM meeting WHERE id = 'm1'");
    EXPECT_EQ(texts(c, "SELECT id FROM transcriptLine"), Texts{std::to_string(*kept.id)});
    EXPECT_EQ(matches(c, "transcriptLineFts", "budget"), Texts{"3"});
    EXPECT_EQ(matches(c, "transcriptLineFts", "hello OR change"), Texts{});
    checkIntegrity(c, "transcriptLineFts");

    // Ids of deleted lines are never handed out again, not even the highest.
    c.execute("DELETE FROM meeting WHERE id = 'm2'");
    EXPECT_EQ(texts(c, "SELECT id FROM transcriptLine"), Texts{});
    insertMeeting(c, makeMeeting("m3", "Three", "2024-03-05 11:00:00.000"));
    const TranscriptLine next = insertLine(c, TranscriptLine(std::nullopt, "m3", Speaker::me, 2, 3, "later"));
    // AUTOINCREMENT keeps counting past the deleted ids 1 to 3, so the next line gets 4 even with
    // the table empty.
    EXPECT_EQ(next.id, 4);
  });
}

}  // namespace
}  // namespace vorn
