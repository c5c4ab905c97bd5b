// Fixture database files for the read-only library: migrated by the store's own migrations, filled row by row.
#include "MeetingDatabaseFile.hpp"

#include "Fixtures.hpp"

namespace vorn::testing {

MeetingDatabaseFile::MeetingDatabaseFile(const std::string& lastIdentifier) : file_(directory_ / "vorn.sqlite") {
  createDatabaseFile(file_, lastIdentifier);
}

void MeetingDatabaseFile::write(const std::function<void(db::Connection&)>& work) const {
  db::Connection connection = db::Connection::openReadWrite(path());
  work(connection);
}

void MeetingDatabaseFile::add(const Meeting& meeting) const {
  write([&](db::Connection& connection) { insertMeeting(connection, meeting); });
}

TranscriptLine MeetingDatabaseFile::add(const TranscriptLine& line) const {
  TranscriptLine inserted;
  write([&](db::Connection& connection) { inserted = insertLine(connection, line); });
  return inserted;
}

}  // namespace vorn::testing
