// The library never writes: after every operation, failing ones included, the file and its folder are as they were.
#include "VornMCP/MeetingLibrary.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "Fixtures.hpp"
#include "MeetingDatabaseFile.hpp"
#include "TestSupport.hpp"

namespace vorn {
namespace {

namespace fs = std::filesystem;
using testing::makeMeeting;
using testing::MeetingDatabaseFile;

// Lists only the direct entries of the folder, to detect any file created beside the database.
std::set<std::string> namesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder))
    names.insert(entry.path().filename().string());
  return names;
}

// Runs every operation of the library on the file, swallowing failures; returns how many operations failed.
int runEveryOperation(const fs::path& file) {
  int failures = 0;
  // Only std::exception is caught; anything else thrown leaves the function.
  const auto attempt = [&](const std::function<void()>& operation) {
    try {
      operation();
    } catch (const std::exception&) {
      ++failures;
    }
  };
  const std::optional<Date> since = testing::dateFromText("2026-03-01 00:00:00.000");
  const std::optional<Date> until = testing::dateFromText("2026-03-31 00:00:00.000");
  std::unique_ptr<MeetingLibrary> library;
  // The open counts as an operation; if it fails nothing else can run and the result is 1.
  attempt([&] { library = MeetingLibrary::openReadOnly(file.string()); });
  if (!library) return failures;
  // Covers each read path: exact and wrong-case ids, the undecodable row, an unknown id, bounded
  // lists, word, prefix and wordless queries.
  const std::function<void()> operations[] = {
      [&] { library->meeting("m1"); },
      [&] { library->meeting("M1"); },
      [&] { library->meeting("bad"); },
      [&] { library->meeting("none"); },
      [&] { library->list(10, 0, std::nullopt, std::nullopt); },
      [&] { library->list(1, 1, since, until); },
      [&] { library->search("budget", 10); },
      [&] { library->search("bud tomor", 10); },
      [&] { library->search("---", 10); },
      [&] { library->match("m1", "budget"); },
      [&] { library->match("m1", "tomorrow"); },
      [&] { library->match("m1", "---"); },
      [&] { library->transcript("m1", 0, 10); },
      [&] { library->transcript("M1", 1, 1); },
  };
  // Each operation runs even after earlier ones failed.
  for (const auto& operation : operations) attempt(operation);
  return failures;
}

// A database file made by the store, holding one meeting with notes and transcript.
void fillArchive(const MeetingDatabaseFile& file) {
  Meeting meeting = makeMeeting("m1", "Budget", "2026-03-02 09:00:00.000");
  meeting.userNotes = "budget planning";
  file.add(meeting);
  file.add(TranscriptLine(std::nullopt, "m1", Speaker::me, 1, 2, "budget is due tomorrow"));
}

TEST(MeetingLibraryReadOnly, leavesTheFileAndItsFolderUntouched) {
  const struct {
    const char* name;
    std::function<void(const MeetingDatabaseFile&)> prepare;
    // Whether at least one attempt is expected to fail for this file.
    bool someOperationFails;
  } cases[] = {
      {"archive", fillArchive, false},
      {"row that cannot be decoded",
       [](const MeetingDatabaseFile& file) {
         fillArchive(file);
         file.write([](db::Connection& connection) {
           // A bogus status makes every read that reaches this row fail to decode.
           RowImage image = makeMeeting("bad", "budget", "2026-03-03 09:00:00.000").rowImage();
           for (auto& [column, value] : image)
             if (column == "status") value = "bogus";
           testing::insertRow(connection, Meeting::databaseTableName, image);
         });
       },
       true},
      {"missing full-text table",
       [](const MeetingDatabaseFile& file) {
         fillArchive(file);
         file.write([](db::Connection& connection) { connection.execute("DROP TABLE transcriptLineFts"); });
       },
       true},
      {"empty file", [](const MeetingDatabaseFile& file) { testing::writeFile(file.file(), ""); }, true},
      {"not a database",
       [](const MeetingDatabaseFile& file) { testing::writeFile(file.file(), std::string(8192, 'x')); }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MeetingDatabaseFile file;
    c.prepare(file);
    // Before any operation the folder holds the database alone, with no journal.
    ASSERT_EQ(namesIn(file.folder()), std::set<std::string>{"vorn.sqlite"});
    const std::string bytes = testing::readFile(file.file());
    // The write time is checked too, since a write could leave the bytes equal.
    const fs::file_time_type modified = fs::last_write_time(file.file());

    EXPECT_EQ(runEveryOperation(file.file()) > 0, c.someOperationFails);
    // A missing file beside the database must fail to open and not be created, which the folder
    // check below confirms.
    EXPECT_THROW(MeetingLibrary::openReadOnly((file.folder() / "other.sqlite").string()), std::exception);

    // Compared with == inside EXPECT_TRUE so the binary bytes are never printed.
    EXPECT_TRUE(testing::readFile(file.file()) == bytes) << "the file's bytes changed";
    EXPECT_EQ(fs::last_write_time(file.file()), modified);
    EXPECT_EQ(namesIn(file.folder()), std::set<std::string>{"vorn.sqlite"});
  }
}

}  // namespace
}  // namespace vorn
