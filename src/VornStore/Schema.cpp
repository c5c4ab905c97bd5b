// The database schema: eight named migrations, in the order they are applied.
#include "VornStore/Schema.hpp"

#include <string>
#include <vector>

#include "Database/Connection.hpp"

namespace vorn {

namespace {

// Creates an external-content full-text table, its three sync triggers, and fills it.
void createFullTextTable(db::Connection& connection, const std::string& table, const std::string& contentTable,
                         const std::string& contentRowid, const std::vector<std::string>& columns) {
  // Builds four fragments per column: bare names for the fts5 declaration, and leading-comma
  // quoted names, new. values and old. values for the triggers; for {"text"} they are `text, `, `,
  // "text"`, `, new."text"` and `, old."text"`, so the trailing comma sits before the tokenize
  // option and the leading commas follow "rowid".
  std::string bareColumns, quotedColumns, newValues, oldValues;
  for (const std::string& column : columns) {
    bareColumns += column + ", ";
    quotedColumns += ", \"" + column + "\"";
    newValues += ", new.\"" + column + "\"";
    oldValues += ", old.\"" + column + "\"";
  }
  // The doubled single quotes inside the SQL literal make the tokenizer porter over unicode61, and
  // content= makes the table external-content: fts5 keeps only the index and reads the text back
  // from the content table.
  std::string create = "CREATE VIRTUAL TABLE \"" + table + "\" USING fts5(" + bareColumns +
                       "tokenize='''porter'' ''unicode61''', content='" + contentTable + "'";
  // fts5 already defaults content_rowid to rowid, so the option is written only for a differently
  // named key such as transcriptLine's "id".
  if (contentRowid != "rowid") create += ", content_rowid='" + contentRowid + "'";
  create += ")";
  connection.execute(create);

  // Indexes the inserted row under the content row's key, so full-text rowids equal content keys
  // and the search joins can match on them.
  const std::string insertNew = "    INSERT INTO \"" + table + "\"(\"rowid\"" + quotedColumns + ") VALUES (new.\"" +
                                contentRowid + "\"" + newValues + ");\n";
  // An external-content index cannot find what to remove on its own, so the special 'delete'
  // command, written into the column named after the table, is given the old key and the old
  // values exactly as they were indexed.
  const std::string deleteOld = "    INSERT INTO \"" + table + "\"(\"" + table + "\", \"rowid\"" + quotedColumns +
                                ") VALUES('delete', old.\"" + contentRowid + "\"" + oldValues + ");\n";
  const std::string prefix = "CREATE TRIGGER \"__" + table + "_";
  const std::string on = " ON \"" + contentTable + "\" BEGIN\n";
  // All three triggers go in one execute call; the update trigger removes the old entry before
  // adding the new one, so an edited row is never indexed twice.
  connection.execute(prefix + "ai\" AFTER INSERT" + on + insertNew + "END;\n" +  //
                     prefix + "ad\" AFTER DELETE" + on + deleteOld + "END;\n" +  //
                     prefix + "au\" AFTER UPDATE" + on + deleteOld + insertNew + "END;");
  // The 'rebuild' command reindexes every row already in the content table, so the triggers and
  // the index agree from the start.
  connection.execute("INSERT INTO \"" + table + "\"(\"" + table + "\") VALUES('rebuild')");
}

void v1(db::Connection& connection) {
  connection.execute(
      "CREATE TABLE \"meeting\" (\"id\" TEXT PRIMARY KEY NOT NULL, \"title\" TEXT NOT NULL DEFAULT '', "
      "\"createdAt\" DATETIME NOT NULL, \"endedAt\" DATETIME, \"status\" TEXT NOT NULL, "
      "\"userNotes\" TEXT NOT NULL DEFAULT '', \"enhancedNotes\" TEXT, \"errorMessage\" TEXT); "
      "CREATE INDEX \"meeting_on_createdAt\" ON \"meeting\"(\"createdAt\")");
  connection.execute(
      "CREATE TABLE \"transcriptLine\" (\"id\" INTEGER PRIMARY KEY AUTOINCREMENT, "
      "\"meetingId\" TEXT NOT NULL REFERENCES \"meeting\"(\"id\") ON DELETE CASCADE, \"speaker\" TEXT NOT NULL, "
      "\"start\" DOUBLE NOT NULL, \"end\" DOUBLE NOT NULL, \"text\" TEXT NOT NULL); "
      "CREATE INDEX \"transcriptLine_on_meetingId\" ON \"transcriptLine\"(\"meetingId\")");
  // meeting's key is TEXT, so its index follows the implicit rowid; transcriptLine's INTEGER
  // PRIMARY KEY "id" is passed instead.
  createFullTextTable(connection, "meetingFts", "meeting", "rowid", {"title", "userNotes", "enhancedNotes"});
  createFullTextTable(connection, "transcriptLineFts", "transcriptLine", "id", {"text"});
}

}  // namespace

void registerDictationMigrations(db::Migrator& migrator) {
  // Registered under fixed names, v6 before v7, so that v7's ALTER finds the dictation table.
  migrator.registerMigration("v6-dictation", [](db::Connection& connection) {
    connection.execute(
        "CREATE TABLE \"dictation\" (\"id\" INTEGER PRIMARY KEY AUTOINCREMENT, \"createdAt\" DATETIME NOT NULL, "
        "\"text\" TEXT NOT NULL, \"appName\" TEXT NOT NULL DEFAULT '', \"outcome\" TEXT NOT NULL); "
        "CREATE INDEX \"dictation_on_createdAt\" ON \"dictation\"(\"createdAt\")");
  });
  migrator.registerMigration("v7-dictation-raw-text", [](db::Connection& connection) {
    // The new column is nullable, so existing dictations get NULL rawText.
    connection.execute("ALTER TABLE \"dictation\" ADD COLUMN \"rawText\" TEXT");
  });
}

db::Migrator schemaMigrator() {
  db::Migrator migrator;
  // Registration order is the order of the schema; the dictation pair is registered between v5 and
  // v8 to keep that order.
  migrator.registerMigration("v1", v1);
  migrator.registerMigration("v2-speaker-labels", [](db::Connection& connection) {
    connection.execute("ALTER TABLE \"transcriptLine\" ADD COLUMN \"speakerLabel\" TEXT");
  });
  migrator.registerMigration("v3-room-speakers", [](db::Connection& connection) {
    connection.execute("ALTER TABLE \"meeting\" ADD COLUMN \"roomSpeakers\" INTEGER");
  });
  migrator.registerMigration("v4-template", [](db::Connection& connection) {
    connection.execute("ALTER TABLE \"meeting\" ADD COLUMN \"template\" TEXT");
  });
  migrator.registerMigration("v5-calendar", [](db::Connection& connection) {
    // SQLite adds a NOT NULL column only with a non-null default, so rows that already exist get
    // an empty list, '[]'.
    connection.execute(
        "ALTER TABLE \"meeting\" ADD COLUMN \"attendees\" TEXT NOT NULL DEFAULT '[]'; "
        "ALTER TABLE \"meeting\" ADD COLUMN \"calendarEventId\" TEXT");
  });
  registerDictationMigrations(migrator);
  migrator.registerMigration("v8-speaker-source", [](db::Connection& connection) {
    connection.execute("ALTER TABLE \"transcriptLine\" ADD COLUMN \"speakerSource\" TEXT");
  });
  return migrator;
}

}  // namespace vorn
