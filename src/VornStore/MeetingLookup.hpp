// Meeting reads on a given connection, for every operation that needs them inside its own read or write.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "Database/Connection.hpp"
#include "VornStore/Models.hpp"

namespace vorn {

// The meeting whose id equals `id` byte for byte, if any.
std::optional<Meeting> fetchMeeting(const db::Connection& connection, std::string_view id);
// Every meeting, newest first; meetings with equal starts in no set order.
std::vector<Meeting> fetchAllMeetings(const db::Connection& connection);

}  // namespace vorn
