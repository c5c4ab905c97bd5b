// Fixture databases: the real migrations, plus plain inserts of row images.
#include "Fixtures.hpp"

#include <stdexcept>

#include "VornStore/Store.hpp"

namespace vorn::testing {

db::DatabaseQueue migratedInMemory() {
  db::DatabaseQueue queue = db::DatabaseQueue::inMemory();
  Store::migrator().migrate(queue);
  return queue;
}

void createDatabaseFile(const std::filesystem::path& path, const std::string& lastIdentifier) {
  db::DatabaseQueue queue(db::Connection::openReadWrite(path.string()));
  // Opens the file read-write and runs the migrations up to `lastIdentifier`.
  Store::migrator().migrate(queue, lastIdentifier);
}

void insertMeeting(db::Connection& connection, const Meeting& meeting) {
  insertRow(connection, Meeting::databaseTableName, meeting.rowImage());
}

// The line is taken by value. The result of insertRow goes to didInsert, so the returned copy
// carries the new id and the caller's line stays without it.
TranscriptLine insertLine(db::Connection& connection, TranscriptLine line) {
  line.didInsert(insertRow(connection, TranscriptLine::databaseTableName, line.rowImage()));
  return line;
}

std::vector<std::string> idsOf(const std::vector<Meeting>& meetings) {
  std::vector<std::string> ids;
  for (const Meeting& meeting : meetings) ids.push_back(meeting.id);
  return ids;
}

Date dateFromText(std::string_view text) {
  std::optional<Date> date = parseDateText(text);
  // Text that parseDateText cannot read raises invalid_argument naming that text, so a bad fixture
  // date fails at once.
  if (!date) throw std::invalid_argument("not a date text: " + std::string(text));
  return *date;
}

Meeting makeMeeting(std::string id, std::string title, std::string_view createdAtText, MeetingStatus status) {
  // The meeting gets no second date and an empty last argument; only the id, title, start and
  // status come from the caller.
  return Meeting(std::move(id), std::move(title), dateFromText(createdAtText), std::nullopt, status, "");
}

}  // namespace vorn::testing
