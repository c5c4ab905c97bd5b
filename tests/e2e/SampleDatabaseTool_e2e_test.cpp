// The sample database tool, run as a person runs it: options get the usage, a new path gets a database.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ChildProcess.hpp"
#include "Database/Connection.hpp"
#include "TestSupport.hpp"

namespace vorn {
namespace {

namespace fs = std::filesystem;
using testing::ChildProcess;
using testing::ProcessOutcome;
using testing::TemporaryDirectory;

// Runs the built vorn-sample-db tool as a child process in a fresh temporary directory and checks
// its exit status, output and what it leaves behind. sampleTool derives the tool's path from
// VORN_TEST_BINARY_DIR, and each test is skipped when that is unset or empty. runTool sets the
// directory as the working directory, so a relative name like sample.sqlite lands inside it.
fs::path sampleTool() {
  const char* buildDirectory = std::getenv("VORN_TEST_BINARY_DIR");
  if (buildDirectory == nullptr || *buildDirectory == '\0') return {};
  return fs::path(buildDirectory) / "tools" / "vorn-sample-db" / "vorn-sample-db";
}

ProcessOutcome runTool(const fs::path& workingDirectory, const std::vector<std::string>& arguments) {
  ChildProcess::Options options;
  options.arguments.push_back(sampleTool().string());
  options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
  // Only PATH is passed, so no other variable from the test run reaches the tool.
  options.environment = {"PATH=/usr/bin:/bin"};
  options.workingDirectory = workingDirectory;
  return ChildProcess::run(sampleTool(), options, "");
}

// An iterator equal to the end iterator means the directory has no entries.
bool isEmptyDirectory(const fs::path& directory) { return fs::directory_iterator(directory) == fs::directory_iterator(); }

TEST(SampleDatabaseTool, answersWithTheUsageAndCreatesNothingForAnythingButOnePath) {
  if (sampleTool().empty()) GTEST_SKIP() << "VORN_TEST_BINARY_DIR is not set";
  // No path, a help flag, a lone dash, an --option=value form and two paths all count as anything
  // but one path.
  const std::vector<std::vector<std::string>> argumentLists = {
      {}, {"--help"}, {"-h"}, {"-"}, {"--db=x.sqlite"}, {"a.sqlite", "b.sqlite"},
  };
  for (const std::vector<std::string>& arguments : argumentLists) {
    SCOPED_TRACE(arguments.empty() ? std::string("no arguments") : arguments.front());
    const TemporaryDirectory directory;
    const ProcessOutcome outcome = runTool(directory.path(), arguments);
    EXPECT_EQ(outcome.exitStatus, 2);
    EXPECT_EQ(outcome.out, "usage: vorn-sample-db <path of a database file to create>\n");
    EXPECT_EQ(outcome.err, "");
    EXPECT_TRUE(isEmptyDirectory(directory.path()));
  }
}

TEST(SampleDatabaseTool, writesASampleDatabaseOnceAndRefusesToOverwriteIt) {
  if (sampleTool().empty()) GTEST_SKIP() << "VORN_TEST_BINARY_DIR is not set";
  const TemporaryDirectory directory;
  const ProcessOutcome first = runTool(directory.path(), {"sample.sqlite"});
  EXPECT_EQ(first.exitStatus, 0) << first.out;
  const db::Connection connection = db::Connection::openReadOnly((directory.path() / "sample.sqlite").string());
  EXPECT_EQ(connection.fetchInteger("SELECT count(*) FROM meeting"), 3);

  // The same name a second time is refused with exit status 1 rather than written over.
  const ProcessOutcome second = runTool(directory.path(), {"sample.sqlite"});
  EXPECT_EQ(second.exitStatus, 1);
  EXPECT_EQ(second.out, "sample.sqlite already exists\n");
}

}  // namespace
}  // namespace vorn
