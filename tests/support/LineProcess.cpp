// Blocking pipes are enough here: each request is small and fully written before its reply is read.
#include "LineProcess.hpp"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <stdexcept>

#include "Pipes.hpp"

namespace vorn::testing {

using detail::closeFd;
using detail::makePipe;
using detail::pointers;

LineProcess::LineProcess(const std::filesystem::path& executable, std::vector<std::string> arguments,
                         std::vector<std::string> environment) {
  int in[2], out[2];
  makePipe(in);
  // If the second pipe cannot be made, the first pair is closed before the error is passed on.
  try {
    makePipe(out);
  } catch (...) {
    ::close(in[0]);
    ::close(in[1]);
    throw;
  }
  // Everything the child needs is made before fork: after it only async-signal-safe calls run.
  const std::string program = executable.string();
  // SIGPIPE stays ignored in this process until the destructor restores the saved action. A write
  // to a dead child then fails with an error that writeAll can throw, rather than raising a
  // signal.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, &previousPipeAction_);
  std::vector<char*> argv = pointers(arguments);
  std::vector<char*> envp = pointers(environment);

  pid_ = ::fork();
  if (pid_ < 0) {
    // A failed fork undoes both the pipes and the SIGPIPE change before throwing.
    for (int fd : {in[0], in[1], out[0], out[1]}) ::close(fd);
    ::sigaction(SIGPIPE, &previousPipeAction_, nullptr);
    throw std::runtime_error("fork failed");
  }
  if (pid_ == 0) {
    // A server started by a client begins with SIGPIPE at its default action.
    ::sigaction(SIGPIPE, &previousPipeAction_, nullptr);
    // Standard error goes to /dev/null because nothing here reads it, so it can never fill a pipe
    // and stall the child.
    const int nowhere = ::open("/dev/null", O_WRONLY);
    if (nowhere < 0 || ::dup2(in[0], STDIN_FILENO) < 0 || ::dup2(out[1], STDOUT_FILENO) < 0 ||
        ::dup2(nowhere, STDERR_FILENO) < 0)
      ::_exit(126);
    ::execve(program.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  input_ = in[1];
  output_ = out[0];
}

LineProcess::~LineProcess() {
  closeFd(input_);
  closeFd(output_);
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  ::sigaction(SIGPIPE, &previousPipeAction_, nullptr);
}

// Loops over partial writes and retries on EINTR; a write of 0 or an error means the child stopped
// reading.
void LineProcess::writeAll(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t count = ::write(input_, bytes.data(), bytes.size());
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) throw std::runtime_error("the child stopped reading");
    bytes.remove_prefix(static_cast<std::size_t>(count));
  }
}

// Sends one line and returns the next reply line without its "\n". Bytes read past that newline
// stay in pending_ for the next call: with pending_ "A\nB", the call returns "A" and keeps "B".
std::string LineProcess::exchange(std::string_view line) {
  std::string request(line);
  request.push_back('\n');
  writeAll(request);

  std::size_t searched = 0;
  for (;;) {
    const std::size_t end = pending_.find('\n', searched);
    if (end != std::string::npos) {
      std::string reply = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      return reply;
    }
    // The next search starts at the newly appended bytes instead of rescanning bytes that held no
    // newline.
    searched = pending_.size();
    char chunk[65536];
    const ssize_t count = ::read(output_, chunk, sizeof chunk);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) throw std::runtime_error("the child closed its output");
    pending_.append(chunk, static_cast<std::size_t>(count));
  }
}

// Closing standard input lets the child end on its own. pid_ is cleared so the destructor does not
// kill it again, and a child ended by a signal gives nullopt.
std::optional<int> LineProcess::finish() {
  closeFd(input_);
  closeFd(output_);
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return std::nullopt;
}

}  // namespace vorn::testing
