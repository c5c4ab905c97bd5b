// The built server driven through its pipes: line handling, replies, and a client that goes away.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "Fixtures.hpp"
#include "MeetingDatabaseFile.hpp"
#include "ServerHarness.hpp"
#include "VornMCP/MCPSchemas.hpp"

namespace vorn {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::expectCleanExit;
using testing::ServerHarness;

// The exact text the server writes for a line that is not JSON; the tests compare whole lines as
// text, so the member order and the null id must match byte for byte.
const char* const parseError = R"({"error":{"code":-32700,"message":"Parse error"},"id":null,"jsonrpc":"2.0"})";

// A ping request line without its line ending; `id` is pasted in raw, so it must already be JSON
// text such as 7, null or "\"a\"".
std::string ping(const std::string& id) { return R"({"jsonrpc":"2.0","method":"ping","id":)" + id + "}"; }

// The reply to a ping with this id, as the server writes it.
std::string pong(const std::string& id) { return R"({"id":)" + id + R"(,"jsonrpc":"2.0","result":{}})"; }

class Server : public ::testing::Test {
 protected:
  // Stops each test before it runs when the server binary path is empty or names no existing file.
  void SetUp() override {
    ASSERT_FALSE(testing::serverBinary().empty()) << "VORN_TEST_BINARY_DIR must name the build folder";
    ASSERT_TRUE(fs::exists(testing::serverBinary())) << testing::serverBinary();
  }

  // Serves `input` without a database and returns the output lines, after checking stderr and the exit.
  std::vector<std::string> linesFor(const std::string& input, const std::vector<std::string>& arguments = {}) {
    const testing::ProcessOutcome outcome = harness.serve(arguments, input);
    expectCleanExit(outcome);
    return testing::outputLines(outcome.out);
  }

  ServerHarness harness;
};

// Each input counts as blank and gets no reply at all, including the ones made only of spaces,
// tabs and multi-byte sequences, and the last one, which has no line ending.
TEST_F(Server, writesNothingForBlankLines) {
  for (const std::string input : {"", "\n", "\n\n\n", "   \t  \n", "\xE3\x80\x80\n", " \xC2\xA0\t\xE3\x80\x80 \n",
                                  "\r\n   \r\n", "  \t"}) {
    const testing::ProcessOutcome outcome = harness.serve({}, input);
    expectCleanExit(outcome);
    EXPECT_EQ(outcome.out, "") << ::testing::PrintToString(input);
  }
}

// Lines split at "\n" and lose at most one trailing "\r". So "\r\r\n" leaves "\r", which is a
// parse error, while ping 3 followed by "\r\r\n" keeps one "\r" that JSON accepts as whitespace.
// The vertical-tab line is a parse error, and ping 4, with no ending, is still answered.
TEST_F(Server, removesOneLineEndingAndHandsOnEverythingElse) {
  const std::string input = ping("1") + "\r\n" + ping("2") + "\n" + "\r\r\n" + ping("3") + "\r\r\n" + "\x0B\n" +
                            ping("4");
  EXPECT_EQ(linesFor(input), (std::vector<std::string>{pong("1"), pong("2"), parseError, pong("3"), parseError,
                                                       pong("4")}));
}

// The server never joins lines. The pretty-printed message gives five non-blank lines and so five
// parse errors, and its empty line gives nothing. The two pings on one line give the sixth parse
// error.
TEST_F(Server, answersEachLineOfAMessageSpreadOverSeveralLines) {
  const std::string input = "{\n  \"jsonrpc\": \"2.0\",\n\n  \"id\": 1,\n  \"method\": \"ping\"\n}\n" + ping("2") +
                            ping("3") + "\n";
  EXPECT_EQ(linesFor(input), std::vector<std::string>(6, parseError));
}

// Both ill-formed sequences become the same three replacement bytes in the echoed id, and the
// second keeps its "(". The well-formed id comes back unchanged.
TEST_F(Server, replacesIllFormedUtf8BeforeParsing) {
  const std::string input = ping("\"a\xFFz\"") + "\n" + ping("\"\xC3(\"") + "\n" + ping("\"\xE2\x82\xAC\"") + "\n";
  EXPECT_EQ(linesFor(input), (std::vector<std::string>{pong("\"a\xEF\xBF\xBDz\""), pong("\"\xEF\xBF\xBD(\""),
                                                       pong("\"\xE2\x82\xAC\"")}));
}

// Any JSON id is echoed as written, including null, arrays and objects. Lines without an id get no
// reply, whatever their method, so only the eleven pongs appear, in input order.
TEST_F(Server, answersRequestsInOrderAndNotificationsNever) {
  const std::vector<std::string> ids = {"null", "0", "-1", "42", "2.5", "true", "false", R"("")", R"("a/b")",
                                        R"(["x",1])", R"({"k":{}})"};
  std::string input = R"({"jsonrpc":"2.0","method":"notifications/initialized"})" "\n"
                      R"({"jsonrpc":"2.0","method":"tools/call","params":{"name":"list_meetings"}})" "\n";
  std::vector<std::string> expected;
  for (const std::string& id : ids) {
    input += ping(id) + "\n" + R"({"jsonrpc":"2.0","method":"ping"})" "\n";
    expected.push_back(pong(id));
  }
  EXPECT_EQ(linesFor(input), expected);
}

TEST_F(Server, answersInitializeAndToolsList) {
  const std::string input =
      R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18","capabilities":{},"clientInfo":{"name":"test","version":"1"}}})"
      "\n"
      R"({"jsonrpc":"2.0","id":2,"method":"tools/list"})"
      "\n"
      R"({"jsonrpc":"2.0","id":3,"method":"notifications/initialized"})"
      "\n";
  const std::vector<std::string> lines = linesFor(input);
  ASSERT_EQ(lines.size(), 3u);
  const json initialize = {
      {"jsonrpc", "2.0"},
      {"id", 1},
      {"result",
       {{"protocolVersion", "2025-06-18"},
        {"capabilities", {{"tools", {{"listChanged", false}}}}},
        {"serverInfo", {{"name", "vorn"}, {"title", "vorn meetings"}, {"version", "dev"}}},
        {"instructions",
         "Read-only access to the user's vorn meetings on this Mac: titles, notes, enhanced notes and transcripts. "
         "Find meetings with list_meetings or search_meetings, then read them with get_meeting, get_meetings and "
         "get_transcript."}}},
  };
  // These replies are compared as parsed JSON, so member order does not matter here, unlike the
  // exact-text pong checks.
  EXPECT_EQ(json::parse(lines[0]), initialize);
  EXPECT_EQ(json::parse(lines[1]), (json{{"jsonrpc", "2.0"}, {"id", 2}, {"result", {{"tools", MCPSchemas::tools()}}}}));
  // A method named like a notification but carrying an id is answered as a request, with method
  // not found.
  EXPECT_EQ(json::parse(lines[2]),
            json::parse(R"({"jsonrpc":"2.0","id":3,"error":{"code":-32601,"message":"Method not found: notifications/initialized"}})"));
}

// The request asks for "M-1" while the stored id is "m-1", so finding the meeting shows the lookup
// ignores case. Its two-line notes must come back inside the text with the newline intact.
TEST_F(Server, runsToolsAgainstTheDatabaseFile) {
  testing::MeetingDatabaseFile database;
  Meeting meeting = testing::makeMeeting("m-1", "Planning", "2026-11-13 13:05:00.000");
  meeting.userNotes = "line one\nline two";
  database.add(meeting);
  const std::string input =
      R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"get_meeting","arguments":{"id":"M-1"}}})"
      "\n"
      R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"nope"}})"
      "\n";
  const std::vector<std::string> lines = linesFor(input, {"--db", database.path()});
  ASSERT_EQ(lines.size(), 2u);
  const json found = json::parse(lines[0]).at("result");
  EXPECT_FALSE(found.contains("isError")) << found;
  EXPECT_NE(found.at("content").at(0).value("text", "").find("line one\nline two"), std::string::npos) << found;
  // An unknown tool is reported as a tool result with isError, not as a JSON-RPC error.
  EXPECT_EQ(json::parse(lines[1]).at("result"),
            json::parse(R"({"content":[{"type":"text","text":"Unknown tool: nope"}],"isError":true})"));
}

TEST_F(Server, answersALineOfTwentyMegabytes) {
  // 20 × 1024 × 1024 = 20,971,520 characters plus two quotes. The pong must repeat the id whole,
  // and the following ping must still be answered, all within 30 seconds.
  const std::string id = "\"" + std::string(20 * 1024 * 1024, 'x') + "\"";
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(linesFor(ping(id) + "\n" + ping("2") + "\n"), (std::vector<std::string>{pong(id), pong("2")}));
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
}

// The output pipe is closed before any input is written, so every reply the server tries to write
// fails. SIGPIPE is at its default action in the child, yet the outcome must still pass
// expectCleanExit.
TEST_F(Server, endsQuietlyWhenTheClientStopsReading) {
  std::string input;
  for (int index = 0; index < 1000; ++index) input += ping(std::to_string(index)) + "\n";
  testing::ChildProcess::Options options;
  // Element 0 is the program path the server sees, set here by hand because this test builds the
  // child itself instead of going through serve.
  options.arguments = {testing::serverBinary().string()};
  options.environment = harness.environment();
  testing::ChildProcess child(testing::serverBinary(), options);
  child.closeOutput();
  const testing::ProcessOutcome outcome = child.finish(input);
  expectCleanExit(outcome);
}

}  // namespace
}  // namespace vorn
