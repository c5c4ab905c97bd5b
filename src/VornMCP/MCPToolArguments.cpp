// Tool arguments are read leniently: wrong kinds count as absent and integers are clamped, never rejected.
#include "VornMCP/MCPToolArguments.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "Text/Saturate.hpp"
#include "Text/Text.hpp"
#include "VornMCP/MCPError.hpp"

namespace vorn {
namespace {

using nlohmann::json;

// The cap for JSON unsigned integers above the signed range, so an oversized count clamps instead
// of wrapping negative.
constexpr std::int64_t kInt64Max = std::numeric_limits<std::int64_t>::max();

// Writes a number in plain decimal, never with an exponent: whole numbers as integers, others with the
// shortest digits that read back as the same number (1e-7 as 0.0000001, 1.5e20 as 150000000000000000000).
std::string plainDecimal(double value) {
  // Whole numbers that text::fitsInt64 accepts print through to_string, so 42.0 gives "42" and
  // -3.0 gives "-3", the same text as an integer id; larger ones such as 1.5e20 take the digit
  // route below.
  if (std::trunc(value) == value && text::fitsInt64(value))
    return std::to_string(static_cast<std::int64_t>(value));
  char buffer[64];
  // With no precision given, to_chars writes the shortest digits that round-trip, one before the
  // point: 1.5e20 gives "1.5e+20" and 1e-7 gives "1e-07".
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  if (error != std::errc()) return "0";
  const std::string_view scientific(buffer, static_cast<std::size_t>(end - buffer));
  const std::size_t exponentAt = scientific.find('e');
  const bool negative = scientific.front() == '-';
  std::string digits;
  // Collects the mantissa digits without sign or point: "1.5e+20" gives "15" and "-2.25e-03" gives
  // "225".
  for (char c : scientific.substr(negative ? 1 : 0, exponentAt - (negative ? 1 : 0)))
    if (c != '.') digits += c;
  int exponent = 0;
  // A leading '+' is skipped because from_chars does not accept it, while a '-' is read as part of
  // the number: "1.5e+20" gives 20 and "1e-07" gives -7.
  std::from_chars(scientific.data() + exponentAt + (scientific[exponentAt + 1] == '+' ? 2 : 1), end, exponent);
  // The decimal point stands after `exponent + 1` of the digits.
  const long point = static_cast<long>(exponent) + 1;
  std::string out = negative ? "-" : "";
  // The point falls at or before the first digit, so zeros follow "0.": for 1e-7 the point is -6,
  // giving six zeros and then "1", which is 0.0000001.
  if (point <= 0) {
    out += "0." + std::string(static_cast<std::size_t>(-point), '0') + digits;
  } else if (static_cast<std::size_t>(point) >= digits.size()) {
    // The point falls at or past the last digit, so zeros are appended: digits "15" with the point
    // at 21 get 19 zeros.
    out += digits + std::string(static_cast<std::size_t>(point) - digits.size(), '0');
  } else {
    // The point falls inside the digits: for 1.25 the digits are "125" and the point is 1, giving
    // "1.25".
    out += digits.substr(0, static_cast<std::size_t>(point)) + "." + digits.substr(static_cast<std::size_t>(point));
  }
  return out;
}

}  // namespace

// Because a non-object has no members, every reader below treats null, list or scalar arguments as
// if all keys were absent.
const json* MCPToolArguments::member(const json& arguments, std::string_view key) {
  if (!arguments.is_object()) return nullptr;
  const auto found = arguments.find(key);
  return found == arguments.end() ? nullptr : &*found;
}

// A blank text counts as absent, so the optional reader and the required reader treat "  " exactly
// like a missing key.
std::optional<std::string> MCPToolArguments::optionalString(const json& arguments, std::string_view key) {
  const json* value = member(arguments, key);
  if (value == nullptr || !value->is_string()) return std::nullopt;
  std::string trimmed = text::trimBlanks(value->get_ref<const std::string&>());
  if (trimmed.empty()) return std::nullopt;
  return trimmed;
}

std::string MCPToolArguments::string(const json& arguments, std::string_view key) {
  std::optional<std::string> value = optionalString(arguments, key);
  if (!value) throw MCPError("\"" + std::string(key) + "\" is required.");
  return *std::move(value);
}

std::optional<std::int64_t> MCPToolArguments::integer(const json& arguments, std::string_view key) {
  const json* value = member(arguments, key);
  if (value == nullptr) return std::nullopt;
  // Every value_t is listed, so no kind can fall through unnoticed; the trailing return covers any
  // value outside the enum.
  switch (value->type()) {
    case json::value_t::number_integer:
      return value->get<std::int64_t>();
    case json::value_t::number_unsigned: {
      const auto unsignedValue = value->get<std::uint64_t>();
      // The parser stores non-negative integers as unsigned, so most counts arrive here; values
      // above the signed maximum clamp to it.
      if (unsignedValue > static_cast<std::uint64_t>(kInt64Max)) return kInt64Max;
      return static_cast<std::int64_t>(unsignedValue);
    }
    case json::value_t::number_float:
      return text::saturatedInt64(value->get<double>());
    case json::value_t::boolean:
      return value->get<bool>() ? 1 : 0;
    case json::value_t::null:
    case json::value_t::object:
    case json::value_t::array:
    case json::value_t::string:
    case json::value_t::binary:
    case json::value_t::discarded:
      return std::nullopt;
  }
  return std::nullopt;
}

// bounds.value() throws std::bad_optional_access for an argument without bounds, so only bounded
// schema arguments belong here. The fallback is clamped as well, so an offset of -5 with a lowest
// of 0 becomes 0.
std::int64_t MCPToolArguments::clampedInteger(const json& arguments, const MCPSchemas::Argument& argument) {
  const MCPSchemas::Bounds& bounds = argument.bounds.value();
  return std::clamp(integer(arguments, argument.name).value_or(bounds.fallback), bounds.lowest, bounds.highest);
}

std::string MCPToolArguments::idText(const json& element) {
  switch (element.type()) {
    case json::value_t::string:
      return text::trimBlanks(element.get_ref<const std::string&>());
    case json::value_t::number_integer:
      return std::to_string(element.get<std::int64_t>());
    case json::value_t::number_unsigned:
      return std::to_string(element.get<std::uint64_t>());
    case json::value_t::number_float:
      // A float id goes through plainDecimal, so 12.0 matches the integer id "12" and no id ever
      // shows an exponent.
      return plainDecimal(element.get<double>());
    case json::value_t::null:
    case json::value_t::object:
    case json::value_t::array:
    case json::value_t::boolean:
    case json::value_t::binary:
    case json::value_t::discarded:
      break;
  }
  // Any other kind is dumped compactly, with invalid UTF-8 replaced rather than thrown on: true
  // gives "true" and [1] gives "[1]".
  return text::trimBlanks(element.dump(-1, ' ', false, json::error_handler_t::replace));
}

}  // namespace vorn
