// Reading one meeting by its id.
#include "VornStore/MeetingLookup.hpp"

namespace vorn {

std::optional<Meeting> fetchMeeting(const db::Connection& connection, std::string_view id) {
  return connection.fetchOne<Meeting>("SELECT * FROM meeting WHERE id = ?", {db::Value(id)});
}

}  // namespace vorn
