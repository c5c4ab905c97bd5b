// The built vorn-mcp executable, run as a client runs it: piped, with an environment the test controls.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "ChildProcess.hpp"
#include "TestSupport.hpp"

namespace vorn::testing {

// The executable in the build folder named by VORN_TEST_BINARY_DIR; empty when that is not set.
std::filesystem::path serverBinary();

class ServerHarness {
 public:
  ServerHarness();

  // A fresh home folder, which also holds whatever else a test lays out.
  const TemporaryDirectory& home() const { return home_; }

  // HOME, TZ and PATH, followed by `extra` ("NAME=value" entries).
  std::vector<std::string> environment(const std::vector<std::string>& extra = {}) const;

  // Runs the built executable with `arguments` after its program path.
  ProcessOutcome serve(const std::vector<std::string>& arguments, std::string_view input,
                       const std::vector<std::string>& extraEnvironment = {}) const;

 private:
  TemporaryDirectory home_;
};

// Expects what every run must show: nothing on standard error and exit status 0.
void expectCleanExit(const ProcessOutcome& outcome);

// Splits standard output into its lines; expects it to end with a line feed unless empty.
std::vector<std::string> outputLines(const std::string& out);

}  // namespace vorn::testing
