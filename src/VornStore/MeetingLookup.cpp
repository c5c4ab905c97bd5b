// Reading meetings: one by its id, or all of them newest first.
#include "VornStore/MeetingLookup.hpp"

namespace vorn {

std::optional<Meeting> fetchMeeting(const db::Connection& connection, std::string_view id) {
  return connection.fetchOne<Meeting>("SELECT * FROM meeting WHERE id = ?", {db::Value(id)});
}

std::vector<Meeting> fetchAllMeetings(const db::Connection& connection) {
  return connection.fetchAll<Meeting>("SELECT * FROM meeting ORDER BY createdAt DESC");
}

}  // namespace vorn
