// The tool table: the five tool definitions with their input schemas and read-only hints.
#include "VornMCP/MCPSchemas.hpp"

#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

namespace vorn {

namespace {

using nlohmann::json;

json tool(const std::string& name, const std::string& title, const std::string& description,
          json inputSchema) {
  return {
      {"name", name},
      {"title", title},
      {"description", description},
      {"inputSchema", std::move(inputSchema)},
      {"annotations",
       {
           {"title", title},
           {"readOnlyHint", true},
           {"destructiveHint", false},
           {"idempotentHint", true},
           {"openWorldHint", false},
       }},
  };
}

json object(json properties, const std::vector<std::string>& required) {
  json schema = {
      {"type", "object"},
      {"properties", std::move(properties)},
      {"additionalProperties", false},
  };
  // Clients read an empty "required" list differently from a missing one, so leave it out.
  if (!required.empty()) {
    schema["required"] = required;
  }
  return schema;
}

json argument(const char* type, const char* description) {
  return {{"type", type}, {"description", description}};
}

const json& limit() {
  static const json schema = {
      {"type", "integer"},
      {"minimum", 1},
      {"maximum", 200},
      {"description", "Most meetings to return (default 20)."},
  };
  return schema;
}

json listMeetings() {
  json offset = argument("integer", "Meetings to skip, to page through (default 0).");
  offset["minimum"] = 0;
  return tool("list_meetings", "List vorn meetings",
              "List meetings recorded in vorn, newest first: id, title, start in the Mac's local time, "
              "length, status, and attendees when vorn matched a calendar event. Use the id with "
              "get_meeting(s) or get_transcript.",
              object(
                  {
                      {"limit", limit()},
                      {"offset", std::move(offset)},
                      {"since", argument("string",
                                         "Only meetings that started on or after this. A date (2026-11-13) "
                                         "means that local day; or an ISO 8601 time.")},
                      {"until", argument("string",
                                         "Only meetings that started on or before this. A date (2026-11-13) "
                                         "includes that whole local day.")},
                  },
                  {}));
}

json searchMeetings() {
  return tool("search_meetings", "Search vorn meetings",
              "Full-text search over meeting titles, notes and transcripts. Every word must match (as a "
              "word prefix). Newest first, each with where it matched and an excerpt.",
              object(
                  {
                      {"query", argument("string", "Words to find.")},
                      {"limit", limit()},
                  },
                  {"query"}));
}

json getMeeting() {
  return tool("get_meeting", "Read a vorn meeting's notes",
              "A meeting's details, the notes the user typed, and the enhanced notes vorn wrote from the "
              "transcript. Use get_meetings for several at once, and get_transcript for what was said word "
              "for word.",
              object({{"id", argument("string", "Meeting id from list_meetings or search_meetings.")}},
                     {"id"}));
}

json getMeetings() {
  const std::string description = "Notes for up to " + std::to_string(MCPSchemas::batchLimit) +
                                  " meetings in one call, in the order given, each as get_meeting shows it. " +
                                  "Use this to read a series of meetings together.";
  json ids = argument("array", "Meeting ids from list_meetings or search_meetings.");
  ids["items"] = {{"type", "string"}};
  ids["minItems"] = 1;
  ids["maxItems"] = MCPSchemas::batchLimit;
  return tool("get_meetings", "Read several vorn meetings' notes", description,
              object({{"ids", std::move(ids)}}, {"ids"}));
}

json getTranscript() {
  const std::string grave = "`";
  const std::string quote = "\"";
  const std::string description =
      "The meeting's transcript, one line per utterance as " + grave + "[mm:ss] Speaker: text" + grave +
      " (" + grave + "[h:mm:ss]" + grave + " past the first hour). " + quote + "Me" + quote +
      " is the person using vorn. Long transcripts come in pages; the last line says whether there is more.";
  json offset = argument("integer", "Lines to skip (default 0).");
  offset["minimum"] = 0;
  json lines = argument("integer", "Most lines to return (default 2000).");
  lines["minimum"] = 1;
  lines["maximum"] = 5000;
  return tool("get_transcript", "Read a vorn meeting's transcript", description,
              object(
                  {
                      {"id", argument("string", "Meeting id.")},
                      {"offset", std::move(offset)},
                      {"limit", std::move(lines)},
                  },
                  {"id"}));
}

}  // namespace

const nlohmann::json& MCPSchemas::tools() {
  // A function-local static: built exactly once, even when two threads ask at the same time.
  static const json table = json::array({
      listMeetings(),
      searchMeetings(),
      getMeeting(),
      getMeetings(),
      getTranscript(),
  });
  return table;
}

}  // namespace vorn
