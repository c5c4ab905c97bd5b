// A child process spoken to one line at a time: write a request line, read its reply line.
#pragma once

#include <sys/types.h>

#include <csignal>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorn::testing {

class LineProcess {
 public:
  // Starts `executable` with `arguments` (element 0 is the program path it sees) and exactly `environment`;
  // standard error goes to /dev/null.
  LineProcess(const std::filesystem::path& executable, std::vector<std::string> arguments,
              std::vector<std::string> environment);
  // Kills a child that is still running and restores the SIGPIPE action.
  ~LineProcess();
  LineProcess(const LineProcess&) = delete;
  LineProcess& operator=(const LineProcess&) = delete;

  // Writes `line` and a line feed, then reads up to the next line feed and gives the line without it.
  // Throws std::runtime_error when the child has closed its output.
  std::string exchange(std::string_view line);

  // Closes the child's input, waits for it to end, and gives its exit status (none after a signal).
  std::optional<int> finish();

 private:
  void writeAll(std::string_view bytes);

  // A child that has gone must fail a write, not kill the benchmark.
  struct sigaction previousPipeAction_ {};
  pid_t pid_ = -1;
  int input_ = -1;
  int output_ = -1;
  std::string pending_;
};

}  // namespace vorn::testing
