// The tool table: each tool's texts, arguments, bounds and handler, and its JSON form with read-only hints.
#include "VornMCP/MCPSchemas.hpp"

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <utility>

#include "VornMCP/MCPTools.hpp"

namespace vorn {

namespace {

using nlohmann::json;
using Argument = MCPSchemas::Argument;
using ArgumentType = MCPSchemas::ArgumentType;
using Bounds = MCPSchemas::Bounds;

// Integer arguments are never marked required; when absent, the tool uses the bounds' fallback,
// which argumentSchema also writes into the description.
Argument integer(std::string_view name, std::string_view description, Bounds bounds) {
  return {name, ArgumentType::integer, description, false, bounds};
}

// Text and text-list arguments carry no bounds, and argumentSchema reads bounds only for integers.
Argument text(std::string_view name, std::string_view description, bool required) {
  return {name, ArgumentType::text, description, required, std::nullopt};
}

// Shared by both meeting lists, so that their "limit" schemas are the same.
const Argument kMeetingLimit = integer("limit", "Most meetings to return", Bounds{20, 1, 200});

// Builds the count from batchLimit so that it always matches the schema's "maxItems"; with
// batchLimit 20 it begins "Notes for up to 20 meetings in one call".
std::string getMeetingsDescription() {
  return "Notes for up to " + std::to_string(MCPSchemas::batchLimit) +
         " meetings in one call, in the order given, each as get_meeting shows it. " +
         "Use this to read a series of meetings together.";
}

// The result shows the line format between backticks, for example `[mm:ss] Speaker: text`, and
// "Me" between double quotes.
std::string getTranscriptDescription() {
  const std::string grave = "`";
  const std::string quote = "\"";
  return "The meeting's transcript, one line per utterance as " + grave + "[mm:ss] Speaker: text" + grave + " (" +
         grave + "[h:mm:ss]" + grave + " past the first hour). " + quote + "Me" + quote +
         " is the person using vorn. Long transcripts come in pages; the last line says whether there is more.";
}

// The row order here is the order that "tools/list" returns. Each handler is a pointer to an
// MCPTools member, which is called later on the client's arguments.
std::vector<MCPSchemas::Tool> buildTable() {
  return {
      {"list_meetings",
       "List vorn meetings",
       "List meetings recorded in vorn, newest first: id, title, start in the Mac's local time, length, status, "
       "and attendees when vorn matched a calendar event. Use the id with get_meeting(s) or get_transcript.",
       {
           kMeetingLimit,
           integer("offset", "Meetings to skip, to page through", Bounds{0, 0, MCPSchemas::noMaximum}),
           text("since",
                "Only meetings that started on or after this. A date (2026-11-13) means that local day; or an ISO "
                "8601 time.",
                false),
           text("until",
                "Only meetings that started on or before this. A date (2026-11-13) includes that whole local day.",
                false),
       },
       &MCPTools::listMeetings},
      {"search_meetings",
       "Search vorn meetings",
       "Full-text search over meeting titles, notes and transcripts. Every word must match (as a word prefix). "
       "Newest first, each with where it matched and an excerpt.",
       {
           text("query", "Words to find.", true),
           kMeetingLimit,
       },
       &MCPTools::searchMeetings},
      {"get_meeting",
       "Read a vorn meeting's notes",
       "A meeting's details, the notes the user typed, and the enhanced notes vorn wrote from the transcript. Use "
       "get_meetings for several at once, and get_transcript for what was said word for word.",
       {
           text("id", "Meeting id from list_meetings or search_meetings.", true),
       },
       &MCPTools::getMeeting},
      {"get_meetings",
       "Read several vorn meetings' notes",
       getMeetingsDescription(),
       {
           {"ids", ArgumentType::textList, "Meeting ids from list_meetings or search_meetings.", true, std::nullopt},
       },
       &MCPTools::getMeetings},
      {"get_transcript",
       "Read a vorn meeting's transcript",
       getTranscriptDescription(),
       {
           text("id", "Meeting id.", true),
           integer("offset", "Lines to skip", Bounds{0, 0, MCPSchemas::noMaximum}),
           integer("limit", "Most lines to return", Bounds{2000, 1, 5000}),
       },
       &MCPTools::transcript},
  };
}

// An integer argument must have bounds, because value() throws std::bad_optional_access on an
// empty optional. For example, "limit" with Bounds{20, 1, 200} gets the description "Most meetings
// to return (default 20).", a minimum of 1 and a maximum of 200. "offset" has noMaximum as its
// highest bound, so it gets no "maximum".
json argumentSchema(const Argument& argument) {
  json schema = json::object();
  switch (argument.type) {
    case ArgumentType::integer: {
      const Bounds& bounds = argument.bounds.value();
      schema["type"] = "integer";
      schema["description"] =
          std::string(argument.description) + " (default " + std::to_string(bounds.fallback) + ").";
      schema["minimum"] = bounds.lowest;
      if (bounds.highest != MCPSchemas::noMaximum) schema["maximum"] = bounds.highest;
      break;
    }
    case ArgumentType::text:
      schema["type"] = "string";
      schema["description"] = argument.description;
      break;
    case ArgumentType::textList:
      schema["type"] = "array";
      schema["description"] = argument.description;
      // In nlohmann's brace initialisation, a list of key-value pairs becomes an object, so this
      // is {"type": "string"}, not an array.
      schema["items"] = {{"type", "string"}};
      schema["minItems"] = 1;
      schema["maxItems"] = MCPSchemas::batchLimit;
      break;
  }
  return schema;
}

// Properties are keyed by argument name, so a second argument with the same name would replace the
// first. "required" lists the names in table order. Setting "additionalProperties" to false tells
// clients that the schema allows no other keys.
json inputSchema(const std::vector<Argument>& arguments) {
  json properties = json::object();
  std::vector<std::string> required;
  for (const Argument& argument : arguments) {
    properties[std::string(argument.name)] = argumentSchema(argument);
    if (argument.required) required.emplace_back(argument.name);
  }
  json schema = {
      {"type", "object"},
      {"properties", std::move(properties)},
      {"additionalProperties", false},
  };
  // Clients read an empty "required" list differently from a missing one, so leave it out.
  if (!required.empty()) {
    // Assigning the vector of strings converts it into a JSON array.
    schema["required"] = required;
  }
  return schema;
}

// Every tool gets the same hints: read-only, not destructive, idempotent and closed-world. The
// title appears both at the top level and inside "annotations".
json definition(const MCPSchemas::Tool& tool) {
  return {
      {"name", tool.name},
      {"title", tool.title},
      {"description", tool.description},
      {"inputSchema", inputSchema(tool.arguments)},
      {"annotations",
       {
           {"title", tool.title},
           {"readOnlyHint", true},
           {"destructiveHint", false},
           {"idempotentHint", true},
           {"openWorldHint", false},
       }},
  };
}

}  // namespace

// This is a linear search, so the first argument with that name wins. A missing name is treated as
// a logic error in the table, not as bad client input.
const MCPSchemas::Argument& MCPSchemas::Tool::argument(std::string_view argumentName) const {
  for (const Argument& candidate : arguments) {
    if (candidate.name == argumentName) return candidate;
  }
  throw std::logic_error("the tool " + std::string(name) + " has no argument " + std::string(argumentName));
}

// The returned reference stays valid for the rest of the program, because the vector is never
// changed after it is built.
const std::vector<MCPSchemas::Tool>& MCPSchemas::table() {
  // Function-local statics: built exactly once, even when two threads ask at the same time.
  static const std::vector<Tool> tools = buildTable();
  return tools;
}

// Names are compared byte for byte, so the match is case-sensitive. The returned pointer points
// into the static table and never dangles. An unknown name gives nullptr.
const MCPSchemas::Tool* MCPSchemas::find(std::string_view name) {
  for (const Tool& tool : table()) {
    if (tool.name == name) return &tool;
  }
  return nullptr;
}

// Built from table() on first call and then shared. A caller that assigns the result into a reply
// copies it, so the shared list is never changed.
const nlohmann::json& MCPSchemas::tools() {
  static const json definitions = [] {
    json list = json::array();
    for (const Tool& tool : table()) list.push_back(definition(tool));
    return list;
  }();
  return definitions;
}

}  // namespace vorn
