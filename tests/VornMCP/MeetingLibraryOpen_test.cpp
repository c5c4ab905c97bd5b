// Opening the meeting database read-only: missing paths, foreign files, broken rows and locks.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>

#include "Database/DatabaseError.hpp"
#include "Database/RowDecodingError.hpp"
#include "Fixtures.hpp"
#include "MeetingDatabaseFile.hpp"
#include "TestSupport.hpp"
#include "VornMCP/MCPError.hpp"
#include "VornMCP/MeetingLibrary.hpp"

namespace vorn {
namespace {

namespace fs = std::filesystem;
using testing::MeetingDatabaseFile;
using testing::TemporaryDirectory;

// The exact MCPError text when no file is found; it echoes the path as given, so relative and
// empty paths appear unchanged.
std::string noDatabaseText(const std::string& path) {
  return "There is no vorn database at " + path + " yet. Record a meeting in vorn first.";
}

// Lists only the direct entries of the folder; comparing two such sets shows whether anything was
// created or removed.
std::set<std::string> namesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder))
    names.insert(entry.path().filename().string());
  return names;
}

TEST(MeetingLibraryOpen, nothingAtThePathAsksToRecordAMeetingAndCreatesNothing) {
  TemporaryDirectory directory;
  // The link points at gone.sqlite, which is never made; the final check proves the open did not
  // create the link's target.
  fs::create_symlink(directory / "gone.sqlite", directory / "dangling.sqlite");
  fs::create_symlink(directory / "loop.sqlite", directory / "loop.sqlite");
  // A regular file, so a path through it as if it were a folder cannot resolve.
  testing::writeFile(directory / "plain", "a file, not a folder");
  // Relative to the working directory, so this case reaches the same missing file by a relative
  // path.
  const std::string relativeMissing = fs::relative(directory / "vorn.sqlite", fs::current_path()).string();
  const struct {
    const char* name;
    std::string path;
  } cases[] = {
      {"missing file", (directory / "vorn.sqlite").string()},
      {"missing folder on the way", (directory / "no" / "such" / "vorn.sqlite").string()},
      {"dangling symbolic link", (directory / "dangling.sqlite").string()},
      {"symbolic link to itself", (directory / "loop.sqlite").string()},
      {"file used as a folder", (directory / "plain" / "vorn.sqlite").string()},
      {"relative path", relativeMissing},
      {"empty path", ""},
  };
  // Taken after the links and the file exist, so any later difference can only come from an open.
  const std::set<std::string> before = namesIn(directory.path());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_THROW_MSG(MeetingLibrary::openReadOnly(c.path), MCPError, noDatabaseText(c.path));
    EXPECT_EQ(namesIn(directory.path()), before);
  }
  EXPECT_FALSE(fs::exists(directory / "gone.sqlite"));
}

TEST(MeetingLibraryOpen, followsSymbolicLinksAndRelativePathsToAnExistingDatabase) {
  MeetingDatabaseFile file;
  file.add(testing::makeMeeting("m1", "Standup", "2026-03-02 09:00:00.000"));
  // The link sits next to the database in its folder and resolves to the real file.
  fs::create_symlink(file.file(), file.folder() / "link.sqlite");
  const std::string paths[] = {
      (file.folder() / "link.sqlite").string(),
      fs::relative(file.file(), fs::current_path()).string(),
  };
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    auto library = MeetingLibrary::openReadOnly(path);
    // ASSERT stops before the optional is dereferenced on the next line.
    ASSERT_TRUE(library->meeting("m1").has_value());
    EXPECT_EQ(library->meeting("m1")->title, "Standup");
  }
}

TEST(MeetingLibraryOpen, somethingThatIsNoDatabaseFailsWithTheDatabaseError) {
  TemporaryDirectory directory;
  fs::create_directory(directory / "folder.sqlite");
  // Two text files of different lengths, 4096 and 5 bytes; both must give the same error at the
  // first statement.
  testing::writeFile(directory / "notes.txt", std::string(4096, 'x'));
  testing::writeFile(directory / "short.txt", "hello");
  const struct {
    const char* name;
    fs::path path;
    const char* text;
  } cases[] = {
      // The open itself fails, so no statement is named.
      {"directory", directory / "folder.sqlite", "SQLite error 10: disk I/O error"},
      {"text file", directory / "notes.txt",
       "SQLite error 26: file is not a database - while executing `SELECT * FROM sqlite_master LIMIT 1`"},
      {"short text file", directory / "short.txt",
       "SQLite error 26: file is not a database - while executing `SELECT * FROM sqlite_master LIMIT 1`"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A directory fails on opening with error 10, while a text file opens and fails with error 26
    // at the probe of sqlite_master.
    EXPECT_THROW_MSG(MeetingLibrary::openReadOnly(c.path.string()), db::DatabaseError, c.text);
  }
}

// SQLite treats a zero-length file as an empty database, so opening succeeds and each query then
// fails on the first table it reads.
TEST(MeetingLibraryOpen, anEmptyFileOpensAndEveryQueryMissesItsTable) {
  TemporaryDirectory directory;
  testing::writeFile(directory / "empty.sqlite", "");
  auto library = MeetingLibrary::openReadOnly((directory / "empty.sqlite").string());
  EXPECT_THROW_MSG(
      library->meeting("m1"), db::DatabaseError,
      "SQLite error 1: no such table: meeting - while executing `SELECT * FROM \"meeting\" WHERE \"id\" = ?`");
  EXPECT_THROW_MSG(library->list(10, 0, std::nullopt, std::nullopt), db::DatabaseError,
                   "SQLite error 1: no such table: meeting - while executing `SELECT COUNT(*) FROM \"meeting\"`");
  // "---" holds no words, so search falls back to counting the newest meetings and fails on the
  // meeting table, not a full-text one.
  EXPECT_THROW_MSG(library->search("---", 10), db::DatabaseError,
                   "SQLite error 1: no such table: meeting - while executing `SELECT COUNT(*) FROM \"meeting\"`");
  EXPECT_THROW_MSG(library->transcript("m1", 0, 10), db::DatabaseError,
                   "SQLite error 1: no such table: transcriptLine - while executing "
                   "`SELECT COUNT(*) FROM \"transcriptLine\" WHERE \"meetingId\" = ?`");
  // The notes statement comes first and fails on meetingFts; column -1 lets snippet pick whichever
  // column matched.
  EXPECT_THROW_MSG(library->match("m1", "budget"), db::DatabaseError,
                   "SQLite error 1: no such table: meetingFts - while executing "
                   "`SELECT snippet(meetingFts, -1, '**', '**', '\u2026', 16) FROM meetingFts\n"
                   "WHERE meetingFts MATCH ? AND rowid = (SELECT rowid FROM meeting WHERE id = ?)`");
  // The file stays zero bytes: opening and querying wrote no header.
  EXPECT_EQ(testing::readFile(directory / "empty.sqlite"), "");
}

// The stored row of a meeting whose one column has been replaced by `value`.
RowImage rowWith(const Meeting& meeting, const std::string& column, db::Value value) {
  // Replaces only the column named; an unknown column name leaves the image unchanged.
  RowImage image = meeting.rowImage();
  for (auto& [name, stored] : image)
    if (name == column) stored = std::move(value);
  return image;
}

TEST(MeetingLibraryOpen, aRowThatCannotBeDecodedFailsTheWholeRead) {
  const Meeting good = testing::makeMeeting("good", "Fine", "2026-03-01 09:00:00.000");
  const Meeting bad = testing::makeMeeting("bad", "Broken", "2026-03-02 09:00:00.000");
  // The printed row of the bad meeting; the two %s are filled in order, status first, attendees
  // second.
  const std::string row =
      "[id:\"bad\" title:\"Broken\" createdAt:\"2026-03-02 09:00:00.000\" endedAt:NULL status:%s userNotes:\"\" "
      "enhancedNotes:NULL errorMessage:NULL roomSpeakers:NULL template:NULL attendees:%s calendarEventId:NULL]";
  // For example rowText("\"bogus\"", "\"[]\"") fills status with "bogus" and attendees with an
  // empty JSON array.
  const auto rowText = [&](const std::string& status, const std::string& attendees) {
    std::string text = row;
    text.replace(text.find("%s"), 2, status);
    text.replace(text.find("%s"), 2, attendees);
    return text;
  };
  // byId is the message of meeting("bad"), inList that of list(10, 0, ...), whose arguments print
  // as [10, 0] for LIMIT and OFFSET.
  const struct {
    const char* column;
    db::Value value;
    std::string byId;
    std::string inList;
  } cases[] = {
      {"status", "bogus",
       "could not decode MeetingStatus from database value \"bogus\" - column: \"status\", column index: 4, row: " +
           rowText("\"bogus\"", "\"[]\"") + ", sql: `SELECT * FROM \"meeting\" WHERE \"id\" = ?`, arguments: [\"bad\"]",
       "could not decode MeetingStatus from database value \"bogus\" - column: \"status\", column index: 4, row: " +
           rowText("\"bogus\"", "\"[]\"") +
           ", sql: `SELECT * FROM \"meeting\" ORDER BY \"createdAt\" DESC LIMIT ? OFFSET ?`, arguments: [10, 0]"},
      {"attendees", "[1]",
       "could not decode key \"attendees\": Data Corrupted: expected a JSON array of strings - row: " +
           rowText("\"ready\"", "\"[1]\"") +
           ", sql: `SELECT * FROM \"meeting\" WHERE \"id\" = ?`, arguments: [\"bad\"]",
       "could not decode key \"attendees\": Data Corrupted: expected a JSON array of strings - row: " +
           rowText("\"ready\"", "\"[1]\"") +
           ", sql: `SELECT * FROM \"meeting\" ORDER BY \"createdAt\" DESC LIMIT ? OFFSET ?`, arguments: [10, 0]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.column);
    // A fresh file per case, so each holds only the good row and its own bad one.
    MeetingDatabaseFile file;
    file.add(good);
    file.write([&](db::Connection& connection) {
      // insertRow writes the raw image directly, so the bad value reaches the file unchecked.
      testing::insertRow(connection, Meeting::databaseTableName, rowWith(bad, c.column, c.value));
    });
    auto library = MeetingLibrary::openReadOnly(file.path());
    // Reading the good row by id still works; the list fails as a whole although it also holds the
    // good row.
    EXPECT_TRUE(library->meeting("good").has_value());
    EXPECT_THROW_MSG(library->meeting("bad"), db::RowDecodingError, c.byId);
    EXPECT_THROW_MSG(library->list(10, 0, std::nullopt, std::nullopt), db::RowDecodingError, c.inList);
  }
}

TEST(MeetingLibraryOpen, aHeldLockFailsAtOnceInsteadOfWaiting) {
  MeetingDatabaseFile file;
  file.add(testing::makeMeeting("m1", "Standup", "2026-03-02 09:00:00.000"));
  // Opened before the lock is taken, so the checks cover a query on an open library and then a
  // fresh open.
  auto library = MeetingLibrary::openReadOnly(file.path());
  file.write([&](db::Connection& writer) {
    writer.execute("BEGIN EXCLUSIVE TRANSACTION");
    const auto started = std::chrono::steady_clock::now();
    EXPECT_THROW_MSG(
        library->meeting("m1"), db::DatabaseError,
        "SQLite error 5: database is locked - while executing `SELECT * FROM \"meeting\" WHERE \"id\" = ?`");
    EXPECT_THROW_MSG(MeetingLibrary::openReadOnly(file.path()), db::DatabaseError,
                     "SQLite error 5: database is locked - while executing `SELECT * FROM sqlite_master LIMIT 1`");
    // Both failures must come back within 500 ms, so neither waits for the lock to be freed.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(500));
    // Releasing the lock lets the final read succeed on the same library.
    writer.execute("ROLLBACK TRANSACTION");
  });
  EXPECT_TRUE(library->meeting("m1").has_value());
}

TEST(MeetingLibraryOpen, leavesTheJournalOfAnInterruptedWriteAlone) {
  // A copy taken mid-transaction looks like a file whose writer crashed: rolling it back would write.
  MeetingDatabaseFile original;
  original.add(testing::makeMeeting("m1", "Standup", "2026-03-02 09:00:00.000"));
  TemporaryDirectory crashed;
  original.write([&](db::Connection& writer) {
    // Without syncing, the journal is marked valid as soon as it is written.
    writer.execute("PRAGMA synchronous = OFF");
    // While this transaction is open the rollback journal exists beside the database, holding the
    // pages as they were.
    writer.execute("BEGIN IMMEDIATE TRANSACTION");
    testing::insertMeeting(writer, testing::makeMeeting("m2", "Unfinished", "2026-03-03 09:00:00.000"));
    fs::copy_file(original.file(), crashed / "vorn.sqlite");
    fs::copy_file(original.folder() / "vorn.sqlite-journal", crashed / "vorn.sqlite-journal");
    // Only the original is rolled back; the copies keep the half-written database and its journal.
    writer.execute("ROLLBACK TRANSACTION");
  });
  const std::string database = testing::readFile(crashed / "vorn.sqlite");
  const std::string journal = testing::readFile(crashed / "vorn.sqlite-journal");

  // The copied journal needs a rollback, which means a write, so the read-only open fails with
  // error 8 at the probe.
  EXPECT_THROW_MSG(MeetingLibrary::openReadOnly((crashed / "vorn.sqlite").string()), db::DatabaseError,
                   "SQLite error 8: attempt to write a readonly database - while executing "
                   "`SELECT * FROM sqlite_master LIMIT 1`");
  // Compared without printing: the bytes are binary.
  EXPECT_TRUE(testing::readFile(crashed / "vorn.sqlite") == database);
  EXPECT_TRUE(testing::readFile(crashed / "vorn.sqlite-journal") == journal);
  // No file was added and the journal was not removed.
  EXPECT_EQ(namesIn(crashed.path()), (std::set<std::string>{"vorn.sqlite", "vorn.sqlite-journal"}));
}

}  // namespace
}  // namespace vorn
