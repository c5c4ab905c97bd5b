// Reading one JSON-RPC line strictly, and writing a reply compactly with the request's id as it was sent.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vorn {

struct JsonMessage {
  nlohmann::json value;
  // The digits of a top-level integer "id" too large for a 64-bit integer, which the value only holds
  // approximately; a reply writes them back as they came.
  std::optional<std::string> bigIntegerId;

  // Parses one strict JSON text whose top level is an object or a list, nested at most `maxDepth` deep.
  static std::optional<JsonMessage> parse(std::string_view line, int maxDepth);
};

// Writes compact UTF-8 JSON, giving "id" the digits of `bigIntegerId` when there are any; none when the
// value holds a text that is not valid UTF-8.
std::optional<std::string> encodeReply(const nlohmann::json& reply, const std::optional<std::string>& bigIntegerId);

}  // namespace vorn
