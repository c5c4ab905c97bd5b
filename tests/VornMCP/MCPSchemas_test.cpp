// Tests of the tool table against its literal texts.
#include "VornMCP/MCPSchemas.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>

#include "VornMCP/MCPToolArguments.hpp"

namespace vorn {
namespace {

using nlohmann::json;

// The tool table must equal this literal value for value; parsed JSON compares by content, so key
// order and spacing here do not matter.
const char* const expectedTools = R"json([
  {
    "name": "list_meetings",
    "title": "List vorn meetings",
    "description": "List meetings recorded in vorn, newest first: id, title, start in the Mac's local time, length, status, and attendees when vorn matched a calendar event. Use the id with get_meeting(s) or get_transcript.",
    "inputSchema": {
      "type": "object",
      "properties": {
        "limit": {"type": "integer", "minimum": 1, "maximum": 200, "description": "Most meetings to return (default 20)."},
        "offset": {"type": "integer", "minimum": 0, "description": "Meetings to skip, to page through (default 0)."},
        "since": {"type": "string", "description": "Only meetings that started on or after this. A date (2026-11-13) means that local day; or an ISO 8601 time."},
        "until": {"type": "string", "description": "Only meetings that started on or before this. A date (2026-11-13) includes that whole local day."}
      },
      "additionalProperties": false
    },
    "annotations": {"title": "List vorn meetings", "readOnlyHint": true, "destructiveHint": false, "idempotentHint": true, "openWorldHint": false}
  },
  {
    "name": "search_meetings",
    "title": "Search vorn meetings",
    "description": "Full-text search over meeting titles, notes and transcripts. Every word must match (as a word prefix). Newest first, each with where it matched and an excerpt.",
    "inputSchema": {
      "type": "object",
      "properties": {
        "query": {"type": "string", "description": "Words to find."},
        "limit": {"type": "integer", "minimum": 1, "maximum": 200, "description": "Most meetings to return (default 20)."}
      },
      "additionalProperties": false,
      "required": ["query"]
    },
    "annotations": {"title": "Search vorn meetings", "readOnlyHint": true, "destructiveHint": false, "idempotentHint": true, "openWorldHint": false}
  },
  {
    "name": "get_meeting",
    "title": "Read a vorn meeting's notes",
    "description": "A meeting's details, the notes the user typed, and the enhanced notes vorn wrote from the transcript. Use get_meetings for several at once, and get_transcript for what was said word for word.",
    "inputSchema": {
      "type": "object",
      "properties": {
        "id": {"type": "string", "description": "Meeting id from list_meetings or search_meetings."}
      },
      "additionalProperties": false,
      "required": ["id"]
    },
    "annotations": {"title": "Read a vorn meeting's notes", "readOnlyHint": true, "destructiveHint": false, "idempotentHint": true, "openWorldHint": false}
  },
  {
    "name": "get_meetings",
    "title": "Read several vorn meetings' notes",
    "description": "Notes for up to 20 meetings in one call, in the order given, each as get_meeting shows it. Use this to read a series of meetings together.",
    "inputSchema": {
      "type": "object",
      "properties": {
        "ids": {"type": "array", "items": {"type": "string"}, "minItems": 1, "maxItems": 20, "description": "Meeting ids from list_meetings or search_meetings."}
      },
      "additionalProperties": false,
      "required": ["ids"]
    },
    "annotations": {"title": "Read several vorn meetings' notes", "readOnlyHint": true, "destructiveHint": false, "idempotentHint": true, "openWorldHint": false}
  },
  {
    "name": "get_transcript",
    "title": "Read a vorn meeting's transcript",
    "description": "The meeting's transcript, one line per utterance as `[mm:ss] Speaker: text` (`[h:mm:ss]` past the first hour). \"Me\" is the person using vorn. Long transcripts come in pages; the last line says whether there is more.",
    "inputSchema": {
      "type": "object",
      "properties": {
        "id": {"type": "string", "description": "Meeting id."},
        "offset": {"type": "integer", "minimum": 0, "description": "Lines to skip (default 0)."},
        "limit": {"type": "integer", "minimum": 1, "maximum": 5000, "description": "Most lines to return (default 2000)."}
      },
      "additionalProperties": false,
      "required": ["id"]
    },
    "annotations": {"title": "Read a vorn meeting's transcript", "readOnlyHint": true, "destructiveHint": false, "idempotentHint": true, "openWorldHint": false}
  }
])json";

// Counts code points by skipping UTF-8 continuation bytes (10xxxxxx), so a two-byte letter counts
// once.
std::size_t codePoints(std::string_view utf8) {
  std::size_t count = 0;
  for (unsigned char byte : utf8) {
    if ((byte & 0xC0) != 0x80) {
      ++count;
    }
  }
  return count;
}

// Searches for an exact name; an unknown name throws out_of_range, which fails the calling check
// and never yields a bad reference.
const json& toolNamed(const std::string& name) {
  for (const auto& tool : MCPSchemas::tools()) {
    if (tool.at("name") == name) {
      return tool;
    }
  }
  throw std::out_of_range("no tool " + name);
}

// at() throws at any missing level, so a misspelled tool or argument fails loudly.
const json& argumentOf(const std::string& toolName, const std::string& argument) {
  return toolNamed(toolName).at("inputSchema").at("properties").at(argument);
}

TEST(MCPSchemas, matchesTheWholeToolTable) {
  const json& tools = MCPSchemas::tools();
  const json expected = json::parse(expectedTools);
  ASSERT_TRUE(tools.is_array());
  // The sizes are compared first, so the loop cannot index past either array. Each tool is then
  // compared alone, so a failure names it and prints its JSON.
  ASSERT_EQ(tools.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i].at("name").get<std::string>());
    EXPECT_EQ(tools[i], expected[i]) << tools[i].dump(2);
  }
}

// Lengths are in code points, not bytes, and they pin each description, so any change to a
// description shows up here.
TEST(MCPSchemas, descriptionsHaveTheirLengths) {
  const struct {
    const char* tool;
    std::size_t length;
  } cases[] = {
      {"list_meetings", 203}, {"search_meetings", 159}, {"get_meeting", 191},
      {"get_meetings", 138},  {"get_transcript", 215},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tool);
    EXPECT_EQ(codePoints(toolNamed(c.tool).at("description").get<std::string>()), c.length);
  }
}

TEST(MCPSchemas, batchLimitIsTheOneInTheSchema) {
  // batchLimit must equal the schema's maxItems and also the number written in the description.
  EXPECT_EQ(argumentOf("get_meetings", "ids").at("maxItems"), MCPSchemas::batchLimit);
  EXPECT_NE(toolNamed("get_meetings").at("description").get<std::string>().find(
                "up to " + std::to_string(MCPSchemas::batchLimit) + " meetings"),
            std::string::npos);
}

// Every other tool requires exactly one member: query, id or ids.
TEST(MCPSchemas, onlyListMeetingsHasNoRequiredMember) {
  for (const auto& tool : MCPSchemas::tools()) {
    const std::string name = tool.at("name").get<std::string>();
    SCOPED_TRACE(name);
    const json& schema = tool.at("inputSchema");
    if (name == "list_meetings") {
      EXPECT_FALSE(schema.contains("required"));
    } else {
      ASSERT_TRUE(schema.contains("required"));
      EXPECT_EQ(schema.at("required").size(), 1U);
    }
  }
}

TEST(MCPSchemas, everyToolIsAnnotatedReadOnlyUnderItsTitle) {
  for (const auto& tool : MCPSchemas::tools()) {
    SCOPED_TRACE(tool.at("name").get<std::string>());
    // Five keys: name, title, description, inputSchema and annotations.
    EXPECT_EQ(tool.size(), 5U);
    const json expected = {
        {"title", tool.at("title")}, {"readOnlyHint", true},  {"destructiveHint", false},
        {"idempotentHint", true},    {"openWorldHint", false},
    };
    EXPECT_EQ(tool.at("annotations"), expected);
  }
}

// List and search share one limit schema, 1 to 200 with default 20, while the transcript's limit
// goes up to 5000.
TEST(MCPSchemas, limitsOfTheMeetingListsAreSharedButNotTheTranscripts) {
  const json& listLimit = argumentOf("list_meetings", "limit");
  EXPECT_EQ(listLimit, argumentOf("search_meetings", "limit"));
  EXPECT_NE(listLimit, argumentOf("get_transcript", "limit"));
  EXPECT_EQ(argumentOf("get_transcript", "limit").at("maximum"), 5000);
}

TEST(MCPSchemas, textArgumentsHaveOnlyTypeAndDescription) {
  const struct {
    const char* tool;
    const char* argument;
  } cases[] = {
      {"list_meetings", "since"}, {"list_meetings", "until"}, {"search_meetings", "query"},
      {"get_meeting", "id"},      {"get_transcript", "id"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.tool) + "." + c.argument);
    const json& schema = argumentOf(c.tool, c.argument);
    std::set<std::string> keys;
    // The keys are collected as a set, so bounds, a format or a pattern in a string argument would
    // all show up as extra keys.
    for (const auto& item : schema.items()) {
      keys.insert(item.key());
    }
    EXPECT_EQ(keys, (std::set<std::string>{"type", "description"}));
    EXPECT_EQ(schema.at("type"), "string");
  }
}

// Equality of json values compares 200.0 and 200 as equal, so integers are checked on their own.
void expectIntegersOnly(const json& value, const std::string& where) {
  // The recursion builds a path such as /0/inputSchema/properties/limit/maximum, so a failure
  // names the number at fault.
  if (value.is_number()) {
    EXPECT_TRUE(value.is_number_integer()) << where << " is " << value.dump();
  }
  if (value.is_structured()) {
    for (const auto& item : value.items()) {
      expectIntegersOnly(item.value(), where + "/" + item.key());
    }
  }
}

TEST(MCPSchemas, numbersAreIntegers) {
  expectIntegersOnly(MCPSchemas::tools(), "");
}

// The tools clamp with their own table row; what that row gives must be what the schema promises.
TEST(MCPSchemas, everyIntegerIsClampedToTheBoundsAndDefaultItsSchemaAnnounces) {
  // An integer whose schema has no maximum, such as offset, is expected to clamp to the int64
  // maximum.
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  int integers = 0;
  for (const json& definition : MCPSchemas::tools()) {
    // Each schema entry must have a table row found under the same name and carrying the same
    // title.
    const MCPSchemas::Tool* tool = MCPSchemas::find(definition.at("name").get<std::string>());
    ASSERT_NE(tool, nullptr) << definition.at("name");
    EXPECT_EQ(tool->title, definition.at("title").get<std::string>());
    for (const auto& [name, schema] : definition.at("inputSchema").at("properties").items()) {
      if (schema.at("type") != "integer") continue;
      ++integers;
      SCOPED_TRACE(definition.at("name").get<std::string>() + " " + name);
      const MCPSchemas::Argument& argument = tool->argument(name);
      // Builds an arguments object holding only this member, or nothing when given null, so
      // clamped(nullptr) yields the argument's default.
      const auto clamped = [&](json value) {
        json arguments = json::object();
        if (!value.is_null()) arguments[name] = std::move(value);
        return MCPToolArguments::clampedInteger(arguments, argument);
      };
      const std::int64_t minimum = schema.at("minimum").get<std::int64_t>();
      const std::int64_t maximum = schema.contains("maximum") ? schema.at("maximum").get<std::int64_t>() : kMax;
      // -1e300 and 1e300 lie far outside int64, yet they must come back as the schema's minimum
      // and maximum, and the bounds themselves must pass unchanged.
      EXPECT_EQ(clamped(-1e300), minimum);
      EXPECT_EQ(clamped(minimum), minimum);
      EXPECT_EQ(clamped(maximum), maximum);
      EXPECT_EQ(clamped(1e300), maximum);
      const std::string description = schema.at("description").get<std::string>();
      // The description must end with the default that clamping produces, such as " (default 20)."
      // for list_meetings.limit. The min guards against a description shorter than that suffix.
      const std::string stated = " (default " + std::to_string(clamped(nullptr)) + ").";
      EXPECT_EQ(description.substr(description.size() - std::min(description.size(), stated.size())), stated);
    }
  }
  // This keeps the loop from passing vacuously if no integer property were found.
  EXPECT_GT(integers, 0);
  // Asking a tool for an argument it lacks throws logic_error, and find matches names exactly, so
  // a trailing space finds nothing.
  EXPECT_THROW(MCPSchemas::find("get_meeting")->argument("limit"), std::logic_error);
  EXPECT_EQ(MCPSchemas::find("get_meeting "), nullptr);
}

TEST(MCPSchemas, returnsTheSameTableEveryTime) {
  const json& first = MCPSchemas::tools();
  const json& second = MCPSchemas::tools();
  // The same address on both calls shows that tools() hands out one stored table and does not
  // build a new one each time.
  EXPECT_EQ(&first, &second);
  EXPECT_EQ(first.dump(), second.dump());
}

}  // namespace
}  // namespace vorn
