// The calls name meetings by their generated ids, so they fit any archive of the shared benchmark size.
#include "BenchmarkToolCalls.hpp"

#include <string_view>

#include "BenchmarkArchive.hpp"
#include "GeneratedArchive.hpp"

namespace vorn::testing {

namespace {

// A JSON text for words that need no escapes.
std::string jsonText(std::string_view text) {
  // Wraps the text in quotes without escaping, so the text must hold no quote, backslash or
  // control character; generated ids and vocabulary words have none.
  std::string quoted;
  quoted.reserve(text.size() + 2);
  quoted.append(1, '"').append(text).append(1, '"');
  return quoted;
}

std::string searchArguments(std::string_view word, int limit) {
  return "{\"query\":" + jsonText(word) + ",\"limit\":" + std::to_string(limit) + "}";
}

std::string twentyIds() {
  std::string ids;
  for (int i = 0; i < 20; ++i) {
    if (i > 0) ids += ',';
    // With 3000 meetings the step is 150, which gives ids 0, 150, …, 2850, spread evenly over the
    // archive.
    ids += jsonText(generatedMeetingId(i * (BenchmarkArchive::meetings / 20)));
  }
  return "{\"ids\":[" + ids + "]}";
}

}  // namespace

std::vector<BenchmarkToolCall> benchmarkToolCalls() {
  // Index 3000 / 2 = 1500, that is "Meeting-001500", which both get_meeting and get_transcript
  // use.
  const std::string middle = jsonText(generatedMeetingId(BenchmarkArchive::meetings / 2));
  return {
      {"list_default", "list_meetings", "{}", 200},
      {"list_limit_200", "list_meetings", "{\"limit\":200}", 100},
      {"search_rare_limit_20", "search_meetings", searchArguments(kGeneratedRareWord, 20), 100},
      {"search_rare_limit_200", "search_meetings", searchArguments(kGeneratedRareWord, 200), 100},
      {"search_common_limit_20", "search_meetings", searchArguments(kGeneratedCommonWord, 20), 15},
      {"search_common_limit_200", "search_meetings", searchArguments(kGeneratedCommonWord, 200), 5},
      {"get_meeting", "get_meeting", "{\"id\":" + middle + "}", 200},
      {"get_meetings_20", "get_meetings", twentyIds(), 200},
      {"get_transcript_default", "get_transcript", "{\"id\":" + middle + "}", 100},
  };
}

std::string toolCallRequest(const BenchmarkToolCall& call) {
  // The tool name is quoted, but the arguments are pasted in as they are, so they must already be
  // JSON object text.
  return "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"tools/call\",\"params\":{\"name\":" + jsonText(call.tool) +
         ",\"arguments\":" + call.arguments + "}}";
}

}  // namespace vorn::testing
