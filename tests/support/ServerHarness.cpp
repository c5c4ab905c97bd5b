// Locates and runs the built server for the end-to-end tests.
#include "ServerHarness.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

namespace vorn::testing {

// Gives an empty path when VORN_TEST_BINARY_DIR is unset or empty, so a caller can tell that the
// build folder is unknown; otherwise the executable sits at src/vorn-mcp/vorn-mcp below it.
std::filesystem::path serverBinary() {
  const char* buildDirectory = std::getenv("VORN_TEST_BINARY_DIR");
  if (buildDirectory == nullptr || *buildDirectory == '\0') return {};
  return std::filesystem::path(buildDirectory) / "src" / "vorn-mcp" / "vorn-mcp";
}

ServerHarness::ServerHarness() = default;

std::vector<std::string> ServerHarness::environment(const std::vector<std::string>& extra) const {
  // The child gets only these entries plus the extras, so its home folder and time zone come from
  // the test rather than from the machine running it.
  std::vector<std::string> entries = {"HOME=" + home_.path().string(), "TZ=UTC", "PATH=/usr/bin:/bin"};
  entries.insert(entries.end(), extra.begin(), extra.end());
  return entries;
}

ProcessOutcome ServerHarness::serve(const std::vector<std::string>& arguments, std::string_view input,
                                    const std::vector<std::string>& extraEnvironment) const {
  ChildProcess::Options options;
  // The binary path is both what is run and argument 0.
  options.arguments.push_back(serverBinary().string());
  options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
  options.environment = environment(extraEnvironment);
  return ChildProcess::run(serverBinary(), options, input);
}

void expectCleanExit(const ProcessOutcome& outcome) {
  // EXPECT rather than ASSERT, so every failing check of the four is reported in one run.
  EXPECT_FALSE(outcome.timedOut);
  EXPECT_EQ(outcome.signal, 0);
  EXPECT_EQ(outcome.exitStatus, 0);
  EXPECT_EQ(outcome.err, "");
}

std::vector<std::string> outputLines(const std::string& out) {
  std::vector<std::string> lines;
  if (out.empty()) return lines;
  EXPECT_EQ(out.back(), '\n') << "output does not end with a line feed";
  std::size_t start = 0;
  // For "a\nb\n" this gives "a" and "b": the loop stops once start reaches the size, so the last
  // line feed adds no empty entry, while "a\n\nb\n" keeps an empty middle line.
  while (start < out.size()) {
    std::size_t end = out.find('\n', start);
    if (end == std::string::npos) end = out.size();
    lines.push_back(out.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

}  // namespace vorn::testing
