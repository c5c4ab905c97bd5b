// Lenient reading of tool arguments: trimmed texts, integers from any JSON number, ids of "get_meetings".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "VornMCP/MCPSchemas.hpp"

namespace vorn {

struct MCPToolArguments {
  MCPToolArguments() = delete;

  // The value under `key`, or null when it is missing; a value that is not an object has no members.
  static const nlohmann::json* member(const nlohmann::json& arguments, std::string_view key);
  // The value under `key` when it is a JSON text, blanks trimmed; none when missing, another kind, or blank.
  static std::optional<std::string> optionalString(const nlohmann::json& arguments, std::string_view key);
  // The same, but throws MCPError "\"{key}\" is required." when there is none.
  static std::string string(const nlohmann::json& arguments, std::string_view key);
  // The value under `key` as a 64-bit integer when it is a JSON number or true/false: fractions cut toward
  // zero, values beyond the range clamped to it. Texts, null, lists and objects give none.
  static std::optional<std::int64_t> integer(const nlohmann::json& arguments, std::string_view key);
  // The integer under the argument's name, else its default, clamped to its bounds.
  static std::int64_t clampedInteger(const nlohmann::json& arguments, const MCPSchemas::Argument& argument);

  // The id text of one "get_meetings" element: a text trimmed of blanks, a number in plain decimal,
  // anything else its compact JSON form (which, in practice, names no meeting).
  static std::string idText(const nlohmann::json& element);
};

}  // namespace vorn
