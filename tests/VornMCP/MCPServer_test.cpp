/*
 * Drives MCPServer::handle, which takes one line of JSON-RPC text and returns either no reply or
 * one reply line. Each test builds a CountingServer whose library opener is wrapped in a lambda
 * that bumps a shared counter, so a test can check both the reply and how many times a database
 * was opened. withoutDatabase gives an opener that always throws MCPError, which lets tests show
 * which messages reach the opener at all. The MCPServerWithDatabase fixture opens a real read-only
 * file on each tool call. replyTo and resultOf check the reply's framing and shape before a test
 * compares its members.
 */
#include "VornMCP/MCPServer.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "Fixtures.hpp"
#include "MeetingDatabaseFile.hpp"
#include "VornMCP/MCPDates.hpp"
#include "VornMCP/MCPError.hpp"
#include "VornMCP/MCPSchemas.hpp"
#include "VornMCP/MCPTools.hpp"
#include "VornMCP/MeetingLibrary.hpp"

namespace vorn {
namespace {

using nlohmann::json;

// What the failing opener throws; missingDatabaseText is the same description as a tool call
// reports it, behind a fixed prefix.
const char* const missingDatabase =
    "There is no vorn database at /nowhere/vorn.sqlite yet. Record a meeting in vorn first.";
const char* const missingDatabaseText =
    "Could not open vorn's database: There is no vorn database at /nowhere/vorn.sqlite yet. "
    "Record a meeting in vorn first.";
const char* const instructions =
    "Read-only access to the user's vorn meetings on this Mac: titles, notes, enhanced notes and transcripts. "
    "Find meetings with list_meetings or search_meetings, then read them with get_meeting, get_meetings and "
    "get_transcript.";

// The expected reply to any line that is not one acceptable JSON message: code -32700 and a null
// id, since no id can be read from such a line.
const json parseError = json::parse(R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"Parse error"}})");

// A server whose every open goes through `open`, counting the calls.
struct CountingServer {
  // `opens` is declared before `server`, so it is built first and the opener lambda copies a live
  // pointer; swapping the two fields would capture an empty shared_ptr.
  explicit CountingServer(std::function<std::unique_ptr<MeetingLibrary>()> open)
      : opens(std::make_shared<int>(0)),
        server("1.2.3", MCPTools(MCPDates("UTC")), [count = opens, open = std::move(open)] {
          // The count goes up before `open` runs, so an opener that throws is still counted, as
          // neverLetsAnExceptionOut relies on.
          ++*count;
          return open();
        }) {}

  std::shared_ptr<int> opens;
  MCPServer server;
};

CountingServer withoutDatabase() {
  // Every open fails, so any test using this server shows that a message never needed the
  // database, or gets the open failure as its answer.
  return CountingServer([]() -> std::unique_ptr<MeetingLibrary> { throw MCPError(missingDatabase); });
}

CountingServer withDatabase(const testing::MeetingDatabaseFile& file) {
  // Only the path is captured; each call opens a fresh read-only library, so `opens` equals the
  // number of tool calls made.
  return CountingServer([path = file.path()] { return MeetingLibrary::openReadOnly(path); });
}

// Returns the parsed reply after checking that it is one compact line with exactly three members.
json replyTo(const MCPServer& server, std::string_view line) {
  // handle returns std::nullopt when a message gets no reply at all.
  const std::optional<std::string> reply = server.handle(line);
  if (!reply) {
    ADD_FAILURE() << "no reply to: " << line;
    // A null value lets the calling test go on and report its own mismatches instead of crashing
    // on a missing reply.
    return nullptr;
  }
  // A reply must fit on one line, since each line is one message.
  EXPECT_EQ(reply->find('\n'), std::string::npos) << *reply;
  const json parsed = json::parse(*reply);
  // Equality with dump() proves there is no extra white space and that members come in the order
  // nlohmann::json keeps, sorted by key, as the exact strings in
  // echoesIntegerIdsBeyondSixtyFourBitsDigitForDigit show.
  EXPECT_EQ(*reply, parsed.dump()) << "not compact";
  // Three members: "jsonrpc", "id", and exactly one of "result" or "error".
  EXPECT_EQ(parsed.size(), 3u) << *reply;
  EXPECT_EQ(parsed.value("jsonrpc", json()), "2.0") << *reply;
  return parsed;
}

// The "result" of a reply whose id is 1.
json resultOf(const MCPServer& server, std::string_view line) {
  const json reply = replyTo(server, line);
  // A missing "id" reads as null here and so fails the comparison with 1.
  EXPECT_EQ(reply.value("id", json()), 1) << reply;
  EXPECT_TRUE(reply.contains("result")) << reply;
  return reply.value("result", json());
}

// A literal's bytes, NUL characters inside it included.
template <std::size_t size>
std::string withNul(const char (&literal)[size]) {
  // size - 1 drops only the terminating NUL of the literal; building from a plain const char*
  // would stop at the first NUL inside it.
  return std::string(literal, size - 1);
}

json toolCall(const std::string& name, const json& arguments) {
  // Every tool call built here uses id 1, which is what resultOf expects.
  return {{"jsonrpc", "2.0"}, {"id", 1}, {"method", "tools/call"}, {"params", {{"name", name}, {"arguments", arguments}}}};
}

json textResult(const std::string& text, bool isError) {
  // isError is added only when true, so a successful tool result has the single member "content".
  json result = {{"content", json::array({{{"type", "text"}, {"text", text}}})}};
  if (isError) result["isError"] = true;
  return result;
}

TEST(MCPServer, answersEveryUnparsableLineWithTheParseError) {
  // Empty or blank lines, top-level scalars, cut-off objects, trailing text, two messages on one
  // line, trailing commas, single quotes, comments, NaN and Infinity, numbers too large for a
  // double, a lone surrogate escape, a byte that is not UTF-8, a raw line break inside a string, a
  // leading zero and NUL bytes are all rejected alike.
  const std::vector<std::string> lines = {
      "",
      "   ",
      "1",
      "\"text\"",
      "null",
      "true",
      "{",
      R"({"id":7,"method":"ping")",
      R"({"id":1,"method":"ping"} x)",
      R"({"id":1,"method":"ping"}{"id":2,"method":"ping"})",
      R"({"id":1,"method":"ping",})",
      R"({'id':1,"method":"ping"})",
      "// note\n{}",
      R"({"id":NaN,"method":"ping"})",
      R"({"id":Infinity,"method":"ping"})",
      "[1e400]",
      R"({"id":1e400,"method":"ping"})",
      R"({"id":"\ud800","method":"ping"})",
      "{\"id\":\"\xff\",\"method\":\"ping\"}",
      "{\"id\":\"a\nb\",\"method\":\"ping\"}",
      R"({"id":01,"method":"ping"})",
      withNul(R"({"id":1,"method":"ping"})" "\0"),
      withNul(R"({"id":1,"method":"ping"})" "\0}"),
      withNul(R"({"id":")" "\0" R"(","method":"ping"})"),
  };
  // None of these lines gets far enough to need a database.
  const CountingServer fixture = withoutDatabase();
  for (const std::string& line : lines) {
    EXPECT_EQ(replyTo(fixture.server, line), parseError) << line;
  }
}

TEST(MCPServer, acceptsJsonWhiteSpaceAroundTheMessage) {
  const CountingServer fixture = withoutDatabase();
  // JSON white space, including a trailing carriage return and line feed, may surround the object.
  EXPECT_EQ(resultOf(fixture.server, " \t{\"id\":1,\"method\":\"ping\"}\r\n "), json::object());
}

TEST(MCPServer, refusesMessagesNestedTooDeeply) {
  const CountingServer fixture = withoutDatabase();
  // The top-level object is one level, so an id of n - 1 nested lists makes n levels.
  const auto message = [](int levels) {
    // For example, 3 levels gives 2 lists: {"method":"ping","id":[[]]}.
    const std::size_t lists = static_cast<std::size_t>(levels - 1);
    return R"({"method":"ping","id":)" + std::string(lists, '[') + std::string(lists, ']') + "}";
  };
  // Exactly maxNestingDepth levels is still answered, with the nested id echoed back.
  const json deepest = replyTo(fixture.server, message(MCPServer::maxNestingDepth));
  EXPECT_EQ(deepest.value("result", json()), json::object());
  // One level more is refused as a parse error instead of being read any deeper.
  EXPECT_EQ(replyTo(fixture.server, message(MCPServer::maxNestingDepth + 1)), parseError);
}

TEST(MCPServer, givesNoReplyToBatchesAndMessagesWithoutTextMethod) {
  // A top-level array, even an empty one or one holding valid requests, gets no reply, and neither
  // does an object without a string "method", such as a response or a method of 5 or null.
  const std::vector<std::string> lines = {
      "[]",
      R"([{"jsonrpc":"2.0","id":1,"method":"ping"}])",
      R"([{"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"list_meetings"}}])",
      "{}",
      R"({"id":1})",
      R"({"jsonrpc":"2.0","id":1,"result":{}})",
      R"({"id":1,"method":5})",
      R"({"id":1,"method":null})",
  };
  const CountingServer fixture = withoutDatabase();
  for (const std::string& line : lines) {
    EXPECT_EQ(fixture.server.handle(line), std::nullopt) << line;
  }
  // Not even the batched tools/call reached the opener.
  EXPECT_EQ(*fixture.opens, 0) << "nothing in a batch is carried out";
}

TEST(MCPServer, carriesOutNotificationsWithoutAnswering) {
  const CountingServer fixture = withoutDatabase();
  // A message without "id" is a notification: it is carried out but never answered, initialize
  // included.
  for (const char* line : {R"({"jsonrpc":"2.0","method":"ping"})",
                           R"({"jsonrpc":"2.0","method":"notifications/initialized"})",
                           R"({"jsonrpc":"2.0","method":"initialize","params":{"protocolVersion":"2024-11-05"}})"}) {
    EXPECT_EQ(fixture.server.handle(line), std::nullopt) << line;
  }
  EXPECT_EQ(fixture.server.handle(R"({"method":"tools/call","params":{"name":"list_meetings"}})"), std::nullopt);
  // The notification's tool call is carried out, so the opener runs once even though nothing is
  // sent back.
  EXPECT_EQ(*fixture.opens, 1) << "a tool-call notification still opens the database";
}

TEST(MCPServer, echoesIdsOfEveryKind) {
  struct Case {
    std::string written;
    json expected;
  };
  // Ids of every JSON kind come back unchanged; 9007199254740993 is odd and above 2^53, so a
  // double could not hold it and it must survive as an integer.
  const std::vector<Case> cases = {
      {"null", nullptr},
      {"0", 0},
      {"-7", -7},
      {"9007199254740993", 9007199254740993LL},
      {"1.5", 1.5},
      {"false", false},
      {"true", true},
      {R"("")", ""},
      {R"("a/b")", "a/b"},
      {R"("\u00e9\u0041")", "\xC3\xA9" "A"},
      {R"([1,"x",null])", json::array({1, "x", nullptr})},
      {R"({"k":[{}]})", {{"k", json::array({json::object()})}}},
  };
  const CountingServer fixture = withoutDatabase();
  for (const Case& c : cases) {
    const json reply = replyTo(fixture.server, R"({"jsonrpc":"2.0","method":"ping","id":)" + c.written + "}");
    EXPECT_EQ(reply.value("id", json("missing")), c.expected) << c.written;
    EXPECT_EQ(reply.value("result", json()), json::object()) << c.written;
  }
}

TEST(MCPServer, echoesIntegerIdsBeyondSixtyFourBitsDigitForDigit) {
  const CountingServer fixture = withoutDatabase();
  // These are beyond both the signed and the unsigned 64-bit ranges; the exact string comparison
  // shows the digits are copied as written and the keys come sorted.
  for (const std::string digits : {"123456789012345678901234567890", "-9223372036854775809", "18446744073709551616"}) {
    EXPECT_EQ(fixture.server.handle(R"({"method":"ping","id":)" + digits + "}"),
              R"({"id":)" + digits + R"(,"jsonrpc":"2.0","result":{}})");
    EXPECT_EQ(fixture.server.handle(R"({"method":"nope","id":)" + digits + "}"),
              R"({"error":{"code":-32601,"message":"Method not found: nope"},"id":)" + digits + R"(,"jsonrpc":"2.0"})");
  }
  // A later "id" replaces the earlier one, big or not.
  EXPECT_EQ(fixture.server.handle(R"({"method":"ping","id":123456789012345678901234567890,"id":"x"})"),
            R"({"id":"x","jsonrpc":"2.0","result":{}})");
}

TEST(MCPServer, writesTextsCompactlyWithOnlyTheNecessaryEscapes) {
  const CountingServer fixture = withoutDatabase();
  const std::optional<std::string> reply =
      fixture.server.handle(R"({"method":"ping","id":"a/b \u00e9 \"q\" \\ \u0001\t\n\u001f"})");
  ASSERT_TRUE(reply);
  EXPECT_NE(reply->find(R"("id":"a/b )" "\xC3\xA9" R"( \"q\" \\ \u0001\t\n\u001f")"), std::string::npos) << *reply;
  EXPECT_NE(reply->find(R"("result":{})"), std::string::npos) << *reply;
  // No space follows the last escape, so the only spaces in the reply are those inside the id
  // text.
  EXPECT_EQ(reply->find(' ', reply->find("\\u001f")), std::string::npos) << "white space outside texts: " << *reply;
}

TEST(MCPServer, answersRequestsWhateverTheirJsonrpcMember) {
  const CountingServer fixture = withoutDatabase();
  // A missing, different or non-string "jsonrpc" and extra members do not stop a request from
  // being answered.
  for (const char* line : {R"({"id":1,"method":"ping"})", R"({"jsonrpc":"1.0","id":1,"method":"ping"})",
                           R"({"jsonrpc":2,"id":1,"method":"ping","extra":[1]})"}) {
    EXPECT_EQ(resultOf(fixture.server, line), json::object()) << line;
  }
}

TEST(MCPServer, reportsUnknownMethodsOnlyToRequests) {
  struct Case {
    std::string method;
    std::string message;
  };
  // Method names are matched exactly and case-sensitively, and a notification's method sent with
  // an id is still unknown; an empty name is named as empty.
  const std::vector<Case> cases = {
      {"notifications/initialized", "Method not found: notifications/initialized"},
      {"tools/CALL", "Method not found: tools/CALL"},
      {"resources/list", "Method not found: resources/list"},
      {"", "Method not found: "},
  };
  const CountingServer fixture = withoutDatabase();
  for (const Case& c : cases) {
    const json request = {{"jsonrpc", "2.0"}, {"id", "r-1"}, {"method", c.method}};
    const json expected = {{"jsonrpc", "2.0"}, {"id", "r-1"}, {"error", {{"code", -32601}, {"message", c.message}}}};
    EXPECT_EQ(replyTo(fixture.server, request.dump()), expected) << c.method;
    // The same unknown method without an id gets no reply.
    EXPECT_EQ(fixture.server.handle(json{{"method", c.method}}.dump()), std::nullopt) << c.method;
  }
}

TEST(MCPServer, initializeChoosesTheProtocolVersion) {
  struct Case {
    std::string params;
    std::string chosen;
  };
  // A supported protocolVersion is echoed back; anything else (unsupported, padded with a space,
  // empty, a number, missing, or params that are not an object) gets the first version in this
  // list.
  const std::vector<Case> cases = {
      {R"({"protocolVersion":"2025-11-25"})", "2025-11-25"},
      {R"({"protocolVersion":"2025-06-18"})", "2025-06-18"},
      {R"({"protocolVersion":"2025-03-26"})", "2025-03-26"},
      {R"({"protocolVersion":"2024-11-05","capabilities":{},"clientInfo":{"name":"x"}})", "2024-11-05"},
      {R"({"protocolVersion":"2024-10-07"})", "2025-11-25"},
      {R"({"protocolVersion":"2099-01-01"})", "2025-11-25"},
      {R"({"protocolVersion":" 2024-11-05"})", "2025-11-25"},
      {R"({"protocolVersion":""})", "2025-11-25"},
      {R"({"protocolVersion":20241105})", "2025-11-25"},
      {R"({})", "2025-11-25"},
      {R"(["2024-11-05"])", "2025-11-25"},
  };
  const CountingServer fixture = withoutDatabase();
  for (const Case& c : cases) {
    const json result = resultOf(fixture.server, R"({"id":1,"method":"initialize","params":)" + c.params + "}");
    const json expected = {
        {"protocolVersion", c.chosen},
        {"capabilities", {{"tools", {{"listChanged", false}}}}},
        {"serverInfo", {{"name", "vorn"}, {"title", "vorn meetings"}, {"version", "1.2.3"}}},
        {"instructions", instructions},
    };
    EXPECT_EQ(result, expected) << c.params;
  }
  // Leaving out params entirely also gives the default version.
  EXPECT_EQ(resultOf(fixture.server, R"({"id":1,"method":"initialize"})").value("protocolVersion", ""), "2025-11-25");
}

TEST(MCPServer, listsTheToolTableWhateverTheParams) {
  const CountingServer fixture = withoutDatabase();
  // tools/list returns the schema table whatever its params, ignores a cursor and never opens the
  // database.
  const json expected = {{"tools", MCPSchemas::tools()}};
  EXPECT_EQ(resultOf(fixture.server, R"({"id":1,"method":"tools/list"})"), expected);
  EXPECT_EQ(resultOf(fixture.server, R"({"id":1,"method":"tools/list","params":{"cursor":"next"}})"), expected);
  EXPECT_EQ(*fixture.opens, 0);
}

TEST(MCPServer, everyToolCallFirstOpensTheDatabase) {
  const CountingServer fixture = withoutDatabase();
  // A call with an unknown name, an empty name or no params at all still opens first, so a failed
  // open is the answer to each of them rather than "Unknown tool".
  const std::vector<json> calls = {
      toolCall("list_meetings", json::object()),
      toolCall("no_such_tool", json::object()),
      toolCall("", json::object()),
      json::parse(R"({"id":1,"method":"tools/call"})"),
  };
  for (const json& call : calls) {
    EXPECT_EQ(resultOf(fixture.server, call.dump()), textResult(missingDatabaseText, true)) << call;
  }
  // Four calls, four opens: no library is kept between calls.
  EXPECT_EQ(*fixture.opens, 4);
}

TEST(MCPServer, reportsAnyOpenFailureByItsDescription) {
  struct Case {
    std::string description;
    std::string text;
  };
  // Any std::exception from the opener is reported as the prefix plus what(); description bytes
  // that are not UTF-8 do not pass through unchanged, so the reply stays valid UTF-8.
  const std::vector<Case> cases = {
      {"SQLite error 26: file is not a database", "Could not open vorn's database: SQLite error 26: file is not a database"},
      {"path \xff\xfe", "Could not open vorn's database: path \xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) {
    const CountingServer fixture(
        [&]() -> std::unique_ptr<MeetingLibrary> { throw std::runtime_error(c.description); });
    EXPECT_EQ(resultOf(fixture.server, toolCall("list_meetings", json::object()).dump()), textResult(c.text, true));
  }
}

TEST(MCPServer, neverLetsAnExceptionOut) {
  // The opener throws an int, which is not a std::exception at all.
  const CountingServer fixture([]() -> std::unique_ptr<MeetingLibrary> { throw 42; });
  EXPECT_NO_THROW(fixture.server.handle(toolCall("list_meetings", json::object()).dump()));
  EXPECT_EQ(*fixture.opens, 1);
  // Even a throw of no exception at all becomes a failed call the client can read.
  EXPECT_EQ(resultOf(fixture.server, toolCall("list_meetings", json::object()).dump()),
            textResult("Could not open vorn's database: The tool failed unexpectedly.", true));
}

class MCPServerWithDatabase : public ::testing::Test {
 protected:
  MCPServerWithDatabase() {
    // The stored notes hold a line break so the escaping of stored text can be checked.
    Meeting meeting = testing::makeMeeting("m-1", "Planning", "2026-11-13 13:05:00.000");
    meeting.userNotes = "first line\nsecond line";
    database.add(meeting);
  }

  testing::MeetingDatabaseFile database;
  // Declared after `database`, so the file exists first; it is opened only on each call, after the
  // constructor body has added the meeting.
  CountingServer fixture = withDatabase(database);
};

TEST_F(MCPServerWithDatabase, namesAnUnknownToolOnceTheDatabaseOpened) {
  // Once the open succeeds, the tool name is checked and an unknown one is named in the text.
  EXPECT_EQ(resultOf(fixture.server, toolCall("no_such_tool", json::object()).dump()),
            textResult("Unknown tool: no_such_tool", true));
  // Params of the wrong kind count as empty, so the tool's name is the empty text.
  EXPECT_EQ(resultOf(fixture.server, R"({"id":1,"method":"tools/call","params":["get_meeting"]})"),
            textResult("Unknown tool: ", true));
  EXPECT_EQ(resultOf(fixture.server, R"({"id":1,"method":"tools/call","params":{"name":7}})"),
            textResult("Unknown tool: ", true));
}

TEST_F(MCPServerWithDatabase, passesArgumentsOfTheWrongKindAsEmpty) {
  // Arguments that are a list or a string count as an empty object, so the required "id" is
  // missing.
  EXPECT_EQ(resultOf(fixture.server, toolCall("get_meeting", json::array({"m-1"})).dump()),
            textResult("\"id\" is required.", true));
  EXPECT_EQ(resultOf(fixture.server, toolCall("get_meeting", "m-1").dump()), textResult("\"id\" is required.", true));
}

TEST_F(MCPServerWithDatabase, sendsASucceedingToolsTextWithoutIsError) {
  // The id is sent in upper case and still finds "m-1", as the notes in the result show.
  const std::string request = toolCall("get_meeting", {{"id", "M-1"}}).dump();
  const json result = resultOf(fixture.server, request);
  // Only "content" is present: success carries no isError member.
  ASSERT_EQ(result.size(), 1u) << result;
  const json& content = result.at("content");
  ASSERT_EQ(content.size(), 1u);
  // The one content item has exactly "type" and "text".
  EXPECT_EQ(content[0].size(), 2u);
  EXPECT_EQ(content[0].value("type", ""), "text");
  EXPECT_NE(content[0].value("text", "").find("first line\nsecond line"), std::string::npos) << content;

  // The stored line break travels escaped inside the one reply line.
  const std::optional<std::string> reply = fixture.server.handle(request);
  ASSERT_TRUE(reply);
  EXPECT_NE(reply->find(R"(first line\nsecond line)"), std::string::npos) << *reply;
  // Both calls to get_meeting opened the file anew.
  EXPECT_EQ(*fixture.opens, 2);
}

}  // namespace
}  // namespace vorn
