// The built server read while another process keeps writing the same file through a Store.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "Fixtures.hpp"
#include "LineProcess.hpp"
#include "ServerHarness.hpp"
#include "VornStore/Store.hpp"
#include "VornStore/VornPaths.hpp"

namespace vorn {
namespace {

using nlohmann::json;

constexpr const char* kMeetingId = "m-live";

// Generation g of the live transcript: 5 to 15 lines, each naming its generation and the line count.
std::vector<TranscriptLine> generation(int g) {
  const int count = 5 + g % 11;
  std::vector<TranscriptLine> lines;
  for (int index = 0; index < count; ++index)
    lines.emplace_back(std::nullopt, kMeetingId, index % 2 == 0 ? Speaker::me : Speaker::them, index, index + 0.5,
                       "gen " + std::to_string(g) + " of " + std::to_string(count));
  return lines;
}

// Runs in the forked child: replaces the transcript and adds a meeting per generation until `stop` closes.
[[noreturn]] void writeUntilStopped(const std::filesystem::path& base, int ready, int stop) {
  int status = 0;
  try {
    Store store{VornPaths(base)};
    store.save(testing::makeMeeting(kMeetingId, "Live", "2026-12-01 09:00:00.000"));
    store.replaceTranscript(kMeetingId, generation(0));
    if (write(ready, "r", 1) != 1) _exit(3);
    for (int g = 1;; ++g) {
      pollfd watch{stop, POLLIN, 0};
      if (poll(&watch, 1, 0) > 0) break;
      store.replaceTranscript(kMeetingId, generation(g));
      store.save(testing::makeMeeting("extra-" + std::to_string(g), "Extra", "2026-11-01 09:00:00.000"));
    }
  } catch (...) {
    status = 1;
  }
  _exit(status);
}

// The forked writer: told to stop by closing its pipe, and always waited for, also when a test fails early.
class WriterProcess {
 public:
  WriterProcess(pid_t pid, int stop) : pid_(pid), stop_(stop) {}
  WriterProcess(const WriterProcess&) = delete;
  WriterProcess& operator=(const WriterProcess&) = delete;
  ~WriterProcess() { finish(); }

  // Stops the writer and gives its wait status.
  int finish() {
    if (stop_ >= 0) close(stop_);
    stop_ = -1;
    if (pid_ > 0) waitpid(pid_, &status_, 0);
    pid_ = -1;
    return status_;
  }

 private:
  pid_t pid_;
  int stop_;
  int status_ = -1;
};

std::string toolCall(int id, const std::string& name, const json& arguments) {
  return json{{"jsonrpc", "2.0"}, {"id", id}, {"method", "tools/call"},
              {"params", {{"name", name}, {"arguments", arguments}}}}
      .dump();
}

// The text of a successful tool result; fails the test on an error result.
std::string resultText(const std::string& reply) {
  const json result = json::parse(reply).at("result");
  EXPECT_FALSE(result.value("isError", false)) << reply;
  return result.at("content").at(0).at("text").get<std::string>();
}

TEST(ConcurrentWriter, everyPageComesFromOneSnapshotWhileAnotherProcessWrites) {
  ASSERT_FALSE(testing::serverBinary().empty()) << "VORN_TEST_BINARY_DIR must name the build folder";
  testing::ServerHarness harness;
  const std::filesystem::path base = harness.home() / "data";

  int ready[2], stop[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(stop), 0);
  const pid_t writer = fork();
  ASSERT_GE(writer, 0);
  if (writer == 0) {
    close(ready[0]);
    close(stop[1]);
    writeUntilStopped(base, ready[1], stop[0]);
  }
  close(ready[1]);
  close(stop[0]);
  WriterProcess writing(writer, stop[1]);
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1) << "the writer could not start";
  close(ready[0]);

  const std::string database = (base / "vorn.sqlite").string();
  testing::LineProcess server(testing::serverBinary(), {testing::serverBinary().string(), "--db", database},
                              harness.environment());
  const std::regex lineText(R"(gen (\d+) of (\d+))");
  const std::regex allLines(R"(\(end of transcript: all (\d+) lines\))");
  std::set<std::string> generationsSeen;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  for (int call = 1; std::chrono::steady_clock::now() < until || call <= 20; ++call) {
    const std::string text = resultText(server.exchange(toolCall(call, "get_transcript", {{"id", kMeetingId}})));
    std::smatch footer;
    ASSERT_TRUE(std::regex_search(text, footer, allLines)) << text;
    std::set<std::string> generations, counts;
    int lines = 0;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), lineText); it != std::sregex_iterator(); ++it) {
      generations.insert((*it)[1]);
      counts.insert((*it)[2]);
      ++lines;
    }
    ASSERT_EQ(generations.size(), 1u) << text;
    ASSERT_EQ(counts, std::set<std::string>{footer[1]}) << text;
    ASSERT_EQ(std::to_string(lines), footer[1].str()) << text;
    generationsSeen.insert(*generations.begin());
    resultText(server.exchange(toolCall(-call, "list_meetings", {{"limit", 5}})));
  }
  EXPECT_EQ(server.finish(), 0);

  const int status = writing.finish();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the writer failed: " << status;
  // The reads really ran beside the writes.
  EXPECT_GT(generationsSeen.size(), 1u);
}

}  // namespace
}  // namespace vorn
