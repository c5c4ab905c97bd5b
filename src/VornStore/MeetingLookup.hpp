// The by-id meeting read, for every operation that needs it inside its own read or write.
#pragma once

#include <optional>
#include <string_view>

#include "Database/Connection.hpp"
#include "VornStore/Models.hpp"

namespace vorn {

// The meeting whose id equals `id` byte for byte, if any.
std::optional<Meeting> fetchMeeting(const db::Connection& connection, std::string_view id);

}  // namespace vorn
