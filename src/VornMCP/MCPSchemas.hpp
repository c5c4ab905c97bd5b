// The definitions of the server's five tools, as "tools/list" hands them to the client.
#pragma once

#include <cstddef>
#include <nlohmann/json_fwd.hpp>

namespace vorn {

struct MCPSchemas {
  MCPSchemas() = delete;

  // The most meetings "get_meetings" reads in one call.
  static constexpr std::size_t batchLimit = 20;

  // Returns the five tool definitions; built once on first use, then shared.
  static const nlohmann::json& tools();
};

}  // namespace vorn
