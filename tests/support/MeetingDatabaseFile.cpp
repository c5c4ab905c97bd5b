// Fixture database files for the read-only library: migrated by the store's own migrations, filled row by row.
#include "MeetingDatabaseFile.hpp"

#include "Database/DatabaseQueue.hpp"
#include "Fixtures.hpp"
#include "VornStore/Store.hpp"

namespace vorn::testing {

namespace {

// A fixture need not survive a power cut: skipping the syncs keeps a file's many small commits fast.
db::Connection openUnsynced(const std::string& path) {
  db::Connection connection = db::Connection::openReadWrite(path);
  connection.execute("PRAGMA synchronous = OFF");
  return connection;
}

}  // namespace

MeetingDatabaseFile::MeetingDatabaseFile(const std::string& lastIdentifier) : file_(directory_ / "vorn.sqlite") {
  db::DatabaseQueue queue(openUnsynced(path()));
  Store::migrator().migrate(queue, lastIdentifier);
}

void MeetingDatabaseFile::write(const std::function<void(db::Connection&)>& work) const {
  db::Connection connection = openUnsynced(path());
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
