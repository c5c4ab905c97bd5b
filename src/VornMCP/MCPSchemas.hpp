// The server's five tools: one table row each with name, texts, arguments with their bounds, and handler.
// "tools/list" writes the table as JSON; the tools read their defaults and clamps from the same rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace vorn {

class MCPTools;
class MeetingLibrary;

struct MCPSchemas {
  MCPSchemas() = delete;

  // The most meetings "get_meetings" reads in one call.
  static constexpr std::size_t batchLimit = 20;
  // A highest bound that the schema leaves unsaid: the top of the 64-bit range.
  static constexpr std::int64_t noMaximum = std::numeric_limits<std::int64_t>::max();

  enum class ArgumentType { integer, text, textList };

  // An integer's value when it is absent, and the range it is clamped to.
  struct Bounds {
    std::int64_t fallback;
    std::int64_t lowest;
    std::int64_t highest;
  };

  struct Argument {
    std::string_view name;
    ArgumentType type;
    // For integers the schema adds " (default N)." from the bounds.
    std::string_view description;
    bool required = false;
    // Integers only.
    std::optional<Bounds> bounds;
  };

  struct Tool;
  // Runs a tool on the client's arguments and returns its text, or throws.
  using Handler = std::string (MCPTools::*)(const Tool& tool, const nlohmann::json& arguments,
                                           MeetingLibrary& library) const;

  struct Tool {
    std::string_view name;
    std::string_view title;
    std::string description;
    std::vector<Argument> arguments;
    Handler handler;

    // Returns the argument of that name; throws std::logic_error when the tool has none.
    const Argument& argument(std::string_view argumentName) const;
  };

  // Returns the five tools in the order "tools/list" gives them; built once on first use.
  static const std::vector<Tool>& table();
  // Returns the tool of that name, if any.
  static const Tool* find(std::string_view name);
  // Returns the five tool definitions as "tools/list" hands them out; built once on first use, then shared.
  static const nlohmann::json& tools();
};

}  // namespace vorn
