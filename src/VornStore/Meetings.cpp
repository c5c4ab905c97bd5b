// Store operations on meetings: save, look up, list, change in place, notes, status, delete.
#include "VornStore/Store.hpp"

#include "Database/Connection.hpp"
#include "Database/RecordNotFoundError.hpp"
#include "VornStore/MeetingLookup.hpp"
#include "VornStore/RecordWriting.hpp"

namespace vorn {

namespace {

constexpr std::string_view kKeyColumn = "id";

}  // namespace

void Store::save(const Meeting& meeting) const {
  db().write([&](db::Connection& connection) {
    // Update in place first: deleting and inserting again would give the meeting a new rowid, which keys
    // its full-text row, and the cascade would take its transcript.
    const RowImage image = meeting.rowImage();
    if (updateRow(connection, Meeting::databaseTableName, image, kKeyColumn) == 0)
      insertRow(connection, Meeting::databaseTableName, image);
  });
}

std::optional<Meeting> Store::meeting(std::string_view id) const {
  return db().read([&](const db::Connection& connection) { return fetchMeeting(connection, id); });
}

std::vector<Meeting> Store::allMeetings() const {
  return db().read([](const db::Connection& connection) { return fetchAllMeetings(connection); });
}

std::vector<Meeting> Store::recentMeetings(std::int64_t limit) const {
  // SQLite reads a negative limit as no bound.
  return db().read([&](const db::Connection& connection) {
    return connection.fetchAll<Meeting>("SELECT * FROM meeting ORDER BY createdAt DESC LIMIT ?", {limit});
  });
}

std::vector<Meeting> Store::unfinishedMeetings() const {
  return db().read([](const db::Connection& connection) {
    return connection.fetchAll<Meeting>("SELECT * FROM meeting WHERE status IN (?, ?, ?)",
                                        {rawValue(MeetingStatus::recording), rawValue(MeetingStatus::transcribing),
                                         rawValue(MeetingStatus::enhancing)});
  });
}

std::optional<Meeting> Store::update(std::string_view meetingId,
                                     const std::function<void(Meeting&)>& change) const {
  return db().write([&](db::Connection& connection) -> std::optional<Meeting> {
    std::optional<Meeting> meeting = fetchMeeting(connection, meetingId);
    if (!meeting) return std::nullopt;
    // The id as the row holds it: `meetingId` may carry bytes that are no UTF-8, which binding repairs.
    const std::string storedId = meeting->id;
    change(*meeting);
    // A changed id would address another row: one that is missing, or another meeting that must not be
    // overwritten. Both fail alike, before anything is written.
    const db::Value key(meeting->id);
    if (meeting->id != storedId ||
        updateRow(connection, Meeting::databaseTableName, meeting->rowImage(), kKeyColumn) == 0)
      throw db::RecordNotFoundError(Meeting::databaseTableName, kKeyColumn, key);
    return meeting;
  });
}

void Store::updateNotes(std::string_view meetingId, std::string_view userNotes) const {
  db().write([&](db::Connection& connection) {
    connection.execute("UPDATE meeting SET userNotes = ? WHERE id = ?", {userNotes, meetingId});
  });
}

void Store::updateStatus(std::string_view meetingId, MeetingStatus status,
                         const std::optional<std::string>& error) const {
  db().write([&](db::Connection& connection) {
    connection.execute("UPDATE meeting SET status = ?, errorMessage = ? WHERE id = ?",
                       {rawValue(status), error ? db::Value(*error) : db::Value(), meetingId});
  });
}

void Store::deleteMeeting(std::string_view meetingId) const {
  db().write([&](db::Connection& connection) {
    connection.execute("DELETE FROM meeting WHERE id = ?", {meetingId});
  });
}

}  // namespace vorn
