// Runs an executable as a child process with piped standard streams, the way an MCP client does.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorn::testing {

struct ProcessOutcome {
  std::string out;
  std::string err;
  // The exit status, or none when the process ended by a signal (then `signal` names it).
  std::optional<int> exitStatus;
  int signal = 0;
  bool timedOut = false;
};

class ChildProcess {
 public:
  struct Options {
    // Element 0 is the program path the child sees; it need not be the executable's path.
    std::vector<std::string> arguments;
    // The whole environment, as "NAME=value" entries.
    std::vector<std::string> environment;
    std::optional<std::filesystem::path> workingDirectory;
  };

  // Starts the child with SIGPIPE at its default action, as a client's child would have it.
  ChildProcess(const std::filesystem::path& executable, const Options& options);
  // Kills a child that is still running.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Closes the reading end of the child's standard output, as a client that goes away does.
  void closeOutput();

  // Writes `input` while collecting both outputs, closes standard input, reads to the end and waits.
  ProcessOutcome finish(std::string_view input, std::chrono::seconds timeout = std::chrono::seconds(120));

  static ProcessOutcome run(const std::filesystem::path& executable, const Options& options, std::string_view input);

 private:
  void closeInput();

  pid_t pid_ = -1;
  int input_ = -1;
  int output_ = -1;
  int error_ = -1;
};

}  // namespace vorn::testing
