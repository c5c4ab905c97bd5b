// vorn-sample-db <path>: writes a small meeting database, for driving the server by hand or from a client.
#include <cstdio>
#include <exception>
#include <filesystem>

#include "Database/Connection.hpp"
#include "Database/DatabaseQueue.hpp"
#include "VornStore/Store.hpp"

namespace {

// Three meetings (one still recording) and four transcript lines, one past the first hour.
constexpr const char* kSampleRows = R"sql(
INSERT INTO "meeting" ("id", "title", "createdAt", "endedAt", "status", "userNotes", "enhancedNotes",
                       "errorMessage", "roomSpeakers", "template", "attendees", "calendarEventId")
VALUES ('m-standup', 'Team standup', '2026-11-10 09:00:00.000', '2026-11-10 09:15:00.000', 'ready',
        'Release on Friday' || char(10) || 'Ask Ana about the build',
        '## Summary' || char(10) || 'The release is planned for Friday.', NULL, NULL, NULL, '["Ana","Ben"]', NULL);
INSERT INTO "transcriptLine" ("id", "meetingId", "speaker", "start", "end", "text", "speakerLabel", "speakerSource")
VALUES (NULL, 'm-standup', 'me', 0.0, 4.0, 'Good morning everyone', NULL, NULL);
INSERT INTO "transcriptLine" ("id", "meetingId", "speaker", "start", "end", "text", "speakerLabel", "speakerSource")
VALUES (NULL, 'm-standup', 'them', 5.0, 12.0, 'The release build is green', 'Ana', 'human');
INSERT INTO "transcriptLine" ("id", "meetingId", "speaker", "start", "end", "text", "speakerLabel", "speakerSource")
VALUES (NULL, 'm-standup', 'them', 13.0, 20.0, 'Great, ship it', NULL, NULL);
INSERT INTO "meeting" ("id", "title", "createdAt", "endedAt", "status", "userNotes", "enhancedNotes",
                       "errorMessage", "roomSpeakers", "template", "attendees", "calendarEventId")
VALUES ('m-review', 'Design review', '2026-11-12 14:00:00.000', '2026-11-12 15:10:00.000', 'ready',
        'Colours and fonts', NULL, NULL, NULL, NULL, '[]', NULL);
INSERT INTO "transcriptLine" ("id", "meetingId", "speaker", "start", "end", "text", "speakerLabel", "speakerSource")
VALUES (NULL, 'm-review', 'me', 3725.0, 3730.0, 'One more thing', NULL, NULL);
INSERT INTO "meeting" ("id", "title", "createdAt", "endedAt", "status", "userNotes", "enhancedNotes",
                       "errorMessage", "roomSpeakers", "template", "attendees", "calendarEventId")
VALUES ('m-live', '', '2026-11-13 08:30:00.000', NULL, 'recording', '', NULL, NULL, NULL, NULL, '[]', NULL);
)sql";

}  // namespace

int main(int argc, char* argv[]) {
  // An option such as --help is no file name: answered with the usage rather than created.
  if (argc != 2 || argv[1][0] == '-') {
    std::puts("usage: vorn-sample-db <path of a database file to create>");
    return 2;
  }
  try {
    const std::filesystem::path path = argv[1];
    if (std::filesystem::exists(path)) {
      std::printf("%s already exists\n", argv[1]);
      return 1;
    }
    vorn::db::DatabaseQueue queue(vorn::db::Connection::openReadWrite(path.string()));
    vorn::Store::migrator().migrate(queue);
    // One statement at a time, as a recorder writes them, so the full-text index looks as it would.
    queue.exclusive([](vorn::db::Connection& connection) { connection.execute(kSampleRows); });
    return 0;
  } catch (const std::exception& error) {
    std::printf("vorn-sample-db: %s\n", error.what());
    return 1;
  }
}
