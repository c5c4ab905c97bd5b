// Tests of which failure wins, of database failures passed through as text, and that no input makes a tool throw.
#include "VornMCP/MCPTools.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "ToolsTestDatabase.hpp"
#include "Text/Text.hpp"

namespace vorn {
namespace {

using nlohmann::json;
using testing::makeMeeting;
using testing::ToolsTestDatabase;

// The failure text for a date argument that cannot be read.
std::string notADate(const std::string& text) {
  return "Not a date: " + text + ". Use a date like 2026-11-13 or an ISO 8601 time.";
}

// The description of what `read` throws.
std::string thrownBy(const std::function<void()>& read) {
  // Only std::exception is caught here; anything else propagates and fails the test.
  try {
    read();
  } catch (const std::exception& error) {
    return error.what();
  }
  // An empty description is returned so the caller's comparisons still run.
  ADD_FAILURE() << "the read did not fail";
  return {};
}

// One good meeting and one whose status no record can hold, so every read of it fails to decode.
class MCPToolsUndecodableRow : public ::testing::Test {
 protected:
  MCPToolsUndecodableRow() {
    database_.add(makeMeeting("good", "Good", "2026-11-13 13:05:00.000"));
    database_.add(makeMeeting("bad", "Bad", "2026-11-12 13:05:00.000"));
    // Written straight with SQL, so no MeetingStatus can be decoded from this row.
    database_.writer().execute("UPDATE meeting SET status = 'bogus' WHERE id = 'bad'");
  }

  // Each call opens its own library, so the expected text comes straight from MeetingLibrary, with
  // no tool in between.
  std::string decodingError(const std::function<void(MeetingLibrary&)>& read) const {
    auto library = MeetingLibrary::openReadOnly(database_.path());
    return thrownBy([&] { read(*library); });
  }

  ToolsTestDatabase database_;
};

TEST_F(MCPToolsUndecodableRow, theDecodingErrorIsTheWholeAnswer) {
  const std::string listError = decodingError([](MeetingLibrary& library) { library.list(20, 0, {}, {}); });
  const std::string badError = decodingError([](MeetingLibrary& library) { library.meeting("bad"); });
  // rfind with start 0 tests for a prefix.
  EXPECT_EQ(listError.rfind("could not decode MeetingStatus from database value \"bogus\"", 0), 0u) << listError;

  // The tool's failure text is exactly the library's error, with nothing added.
  EXPECT_EQ(database_.failure("list_meetings"), listError);
  EXPECT_EQ(database_.failure("get_meeting", {{"id", "bad"}}), badError);
  // A transcript request for this id fails with the same error as a plain meeting lookup of it.
  EXPECT_EQ(database_.failure("get_transcript", {{"id", "BAD"}}),
            decodingError([](MeetingLibrary& library) { library.meeting("BAD"); }));
  // No part of the good meeting goes with the failure.
  EXPECT_EQ(database_.failure("get_meetings", {{"ids", {"good", "bad", "good"}}}), badError);
  // The good row stays readable.
  EXPECT_FALSE(database_.call("get_meeting", {{"id", "good"}}).isError);
}

TEST_F(MCPToolsUndecodableRow, argumentFailuresComeBeforeAnyRead) {
  // With both dates unreadable, "since" is reported first, and no date error waits for the list
  // read that would hit the bad row.
  EXPECT_EQ(database_.failure("list_meetings", {{"since", "nope"}, {"until", "never"}}), notADate("nope"));
  EXPECT_EQ(database_.failure("list_meetings", {{"since", "2026-11-01"}, {"until", "never"}}), notADate("never"));
  EXPECT_EQ(database_.failure("search_meetings", {{"limit", 3}}), "\"query\" is required.");
  EXPECT_EQ(database_.failure("get_meetings", {{"ids", json::array()}}), "\"ids\" must be a list of meeting ids.");
  // 21 ids is one more than the limit of 20.
  EXPECT_EQ(database_.failure("get_meetings", {{"ids", std::vector<std::string>(21, "bad")}}),
            "At most 20 ids at a time; got 21.");
  EXPECT_EQ(database_.failure("get_transcript", {{"limit", 3}}), "\"id\" is required.");
  // Tool names are matched case-sensitively.
  EXPECT_EQ(database_.failure("Get_meeting", {{"id", "bad"}}), "Unknown tool: Get_meeting");
}

TEST(MCPToolsDatabaseFailures, aFileWithoutTablesFailsEveryReadWithSQLitesText) {
  testing::TemporaryDirectory directory;
  // The empty file opens, but every read fails because it has no tables.
  const std::string path = (directory / "empty.sqlite").string();
  testing::writeFile(path, "");
  auto library = MeetingLibrary::openReadOnly(path);
  const MCPTools tools(MCPDates("UTC"));

  const std::string listError = thrownBy([&] { library->list(20, 0, {}, {}); });
  const std::string lookupError = thrownBy([&] { library->meeting("x"); });
  const std::string searchError = thrownBy([&] { library->search("x", 20); });
  EXPECT_EQ(listError.rfind("SQLite error 1: no such table: meeting - while executing `", 0), 0u) << listError;

  struct Call {
    std::string name;
    json arguments;
    // A reference to one of the error texts caught above, all of which outlive the calls array.
    const std::string& error;
  };
  const Call calls[] = {
      {"list_meetings", json::object(), listError},       {"search_meetings", {{"query", "x"}}, searchError},
      {"get_meeting", {{"id", "x"}}, lookupError},         {"get_meetings", {{"ids", {"x"}}}, lookupError},
      {"get_transcript", {{"id", "x"}}, lookupError},
  };
  for (const Call& call : calls) {
    const MCPTools::Result result = tools.call(call.name, call.arguments, *library);
    // Each tool's result is the library's error text, marked as an error.
    EXPECT_EQ(result, (MCPTools::Result{call.error, true})) << call.name;
  }
  // "ids" given as a string is rejected before any read, so the argument error wins over the
  // SQLite one.
  EXPECT_EQ(tools.call("get_meetings", {{"ids", "x"}}, *library).text, "\"ids\" must be a list of meeting ids.");
}

// Every tool, with each argument in turn set to a value of every JSON kind, answers with UTF-8 and never throws.
TEST(MCPToolsFailureTexts, keepAClientsNulCharacterWhole) {
  const ToolsTestDatabase database;
  // The lengths are given explicitly so the NUL byte and what follows it are part of each value
  // and must come back whole in the failure text.
  const std::string id("ab\0c", 4);
  const std::string day("2026-11-13\0", 11);
  EXPECT_EQ(database.failure("get_meeting", {{"id", id}}), "No meeting with id " + id + ".");
  EXPECT_EQ(database.failure("get_transcript", {{"id", id}}), "No meeting with id " + id + ".");
  EXPECT_EQ(database.failure("list_meetings", {{"since", day}}), notADate(day));
}

TEST(MCPToolsFuzz, noArgumentMakesAToolThrow) {
  ToolsTestDatabase database("UTC");
  Meeting meeting = makeMeeting("Talk", "Talk", "2026-11-13 10:00:00.000");
  meeting.userNotes = "notes";
  database.add(meeting);
  database.add(TranscriptLine(std::nullopt, "Talk", Speaker::them, 3, 4, "hello there"));

  // Every JSON kind, extreme numbers, blank texts, a real id, a readable date, bytes that are not
  // UTF-8 and non-ASCII text.
  const std::vector<json> values = {
      nullptr, true, false, 0, -1, 1.5, 1e308, -1e308, json::parse("18446744073709551615"), "", "  ", "x", "\n",
      "Talk", "2026-11-13", json::array(), json::array({1}), json::object(), json{{"a", 1}},
      "\xFF", "\xC3", "caf\u00E9\u2028",
  };
  struct Tool {
    std::string name;
    json validArguments;
    std::vector<std::string> keys;
    std::vector<std::string> integerKeys;  // never a failure, whatever their value
  };
  const Tool tools[] = {
      {"list_meetings", json::object(), {"offset", "limit", "since", "until", "other"}, {"offset", "limit"}},
      {"search_meetings", {{"query", "hello"}}, {"query", "limit", "other"}, {"limit"}},
      {"get_meeting", {{"id", "Talk"}}, {"id", "other"}, {}},
      {"get_meetings", {{"ids", {"Talk"}}}, {"ids", "other"}, {}},
      {"get_transcript", {{"id", "Talk"}}, {"id", "offset", "limit", "other"}, {"offset", "limit"}},
      {"no_such_tool", json::object(), {"id"}, {}},
  };

  auto library = MeetingLibrary::openReadOnly(database.path());
  const auto check = [&](const std::string& name, const json& arguments, bool mayFail) {
    // The replace handler lets values that are not UTF-8 be written into the trace; a strict dump
    // would throw on them.
    SCOPED_TRACE(name + " " + arguments.dump(-1, ' ', false, json::error_handler_t::replace));
    MCPTools::Result result;
    EXPECT_NO_THROW(result = database.tools().call(name, arguments, *library));
    // Whatever the input, the text must be non-empty and valid UTF-8.
    EXPECT_TRUE(text::isValidUtf8(result.text));
    EXPECT_FALSE(result.text.empty());
    if (!mayFail) {
      EXPECT_FALSE(result.isError) << result.text;
    }
  };
  for (const Tool& tool : tools) {
    for (const json& value : values) {
      // The value itself as the whole arguments, which may be an error but must not throw.
      check(tool.name, value, true);
      for (const std::string& key : tool.keys) {
        json arguments = tool.validArguments;
        arguments[key] = value;
        const bool isInteger =
            std::find(tool.integerKeys.begin(), tool.integerKeys.end(), key) != tool.integerKeys.end();
        // For a real tool, an integer key never fails whatever its value; other keys, and any key
        // of the unknown tool, may.
        check(tool.name, arguments, tool.name == "no_such_tool" || !isInteger);
      }
    }
  }
  // An element of any kind next to a real id in "ids" must not make get_meetings fail.
  for (const json& value : values) check("get_meetings", {{"ids", {value, "Talk"}}}, false);
}

}  // namespace
}  // namespace vorn
