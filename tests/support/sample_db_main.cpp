// vorn-sample-db <path>: writes a small meeting database, for driving the server from outside the tests.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "Database/Connection.hpp"
#include "Fixtures.hpp"

namespace {

using vorn::Meeting;
using vorn::MeetingStatus;
using vorn::Speaker;
using vorn::TranscriptLine;
namespace testing = vorn::testing;

// Three meetings: a finished standup with notes, attendees and three transcript lines, a finished
// review with one line far into it, and a meeting still recording with an empty title and no end.
void fill(vorn::db::Connection& connection) {
  Meeting standup = testing::makeMeeting("m-standup", "Team standup", "2026-11-10 09:00:00.000");
  standup.endedAt = testing::dateFromText("2026-11-10 09:15:00.000");
  standup.userNotes = "Release on Friday\nAsk Ana about the build";
  standup.enhancedNotes = "## Summary\nThe release is planned for Friday.";
  standup.attendees = {"Ana", "Ben"};
  testing::insertMeeting(connection, standup);
  // With no id given, the id comes from the insert; only the second line carries a speaker label
  // and source.
  testing::insertLine(connection, TranscriptLine(std::nullopt, "m-standup", Speaker::me, 0, 4, "Good morning everyone"));
  testing::insertLine(connection, TranscriptLine(std::nullopt, "m-standup", Speaker::them, 5, 12,
                                                 "The release build is green", "Ana", "human"));
  testing::insertLine(connection, TranscriptLine(std::nullopt, "m-standup", Speaker::them, 13, 20, "Great, ship it"));

  Meeting review = testing::makeMeeting("m-review", "Design review", "2026-11-12 14:00:00.000");
  review.endedAt = testing::dateFromText("2026-11-12 15:10:00.000");
  review.userNotes = "Colours and fonts";
  testing::insertMeeting(connection, review);
  testing::insertLine(connection, TranscriptLine(std::nullopt, "m-review", Speaker::me, 3725, 3730, "One more thing"));

  testing::insertMeeting(connection,
                         testing::makeMeeting("m-live", "", "2026-11-13 08:30:00.000", MeetingStatus::recording));
}

}  // namespace

int main(int argc, char* argv[]) {
  // Exit codes: 2 for a wrong argument count, 1 when the file exists or any step throws, 0 once
  // the rows are written.
  if (argc != 2) {
    std::puts("usage: vorn-sample-db <path of a database file to create>");
    return 2;
  }
  try {
    const std::filesystem::path path = argv[1];
    // An existing file is refused rather than overwritten or added to.
    if (std::filesystem::exists(path)) {
      std::printf("%s already exists\n", argv[1]);
      return 1;
    }
    // The file is laid out by the fixture helper before the read-write connection opens it for the
    // inserts.
    testing::createDatabaseFile(path);
    vorn::db::Connection connection = vorn::db::Connection::openReadWrite(path.string());
    fill(connection);
    return 0;
  } catch (const std::exception& error) {
    std::printf("vorn-sample-db: %s\n", error.what());
    return 1;
  }
}
