// fork and exec with three pipes, fed and drained through poll so neither side can block the other.
#include "ChildProcess.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <stdexcept>

#include "Pipes.hpp"

namespace vorn::testing {

namespace {

using detail::closeFd;
using detail::makePipe;
using detail::pointers;

// Non-blocking ends make a write into a full pipe, or a read with no data, return EAGAIN. One
// stalled stream then cannot stop finish from serving the other two.
void makeNonBlocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

// The test process must survive writing to a child that has already gone.
class SigpipeIgnored {
 public:
  // Ignores SIGPIPE for the life of the object and restores the saved action when it ends, so
  // SIGPIPE is ignored only while finish runs.
  SigpipeIgnored() { ::sigaction(SIGPIPE, &ignore(), &previous_); }
  ~SigpipeIgnored() { ::sigaction(SIGPIPE, &previous_, nullptr); }
  SigpipeIgnored(const SigpipeIgnored&) = delete;
  SigpipeIgnored& operator=(const SigpipeIgnored&) = delete;

 private:
  static const struct sigaction& ignore() {
    static const struct sigaction action = [] {
      struct sigaction a {};
      a.sa_handler = SIG_IGN;
      return a;
    }();
    return action;
  }
  struct sigaction previous_ {};
};

}  // namespace

ChildProcess::ChildProcess(const std::filesystem::path& executable, const Options& options) {
  int in[2], out[2], err[2];
  makePipe(in);
  makePipe(out);
  makePipe(err);

  // Everything the child needs is made before fork: after it only async-signal-safe calls run.
  std::string program = executable.string();
  // argv and envp point into these local copies, which must stay alive until execve.
  std::vector<std::string> arguments = options.arguments;
  std::vector<std::string> environment = options.environment;
  std::vector<char*> argv = pointers(arguments);
  std::vector<char*> envp = pointers(environment);
  std::string directory = options.workingDirectory ? options.workingDirectory->string() : std::string();

  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  // Ignored signals stay ignored across execve and the signal mask is inherited. The child
  // therefore resets SIGPIPE to its default and unblocks every signal before running the program.
  if (pid_ == 0) {
    struct sigaction defaultAction {};
    defaultAction.sa_handler = SIG_DFL;
    ::sigaction(SIGPIPE, &defaultAction, nullptr);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    // Exit 126 (setup failed) and 127 (execve failed) let a test tell a failed start apart from
    // the program's own status.
    if (::dup2(in[0], STDIN_FILENO) < 0 || ::dup2(out[1], STDOUT_FILENO) < 0 || ::dup2(err[1], STDERR_FILENO) < 0)
      ::_exit(126);
    if (!directory.empty() && ::chdir(directory.c_str()) != 0) ::_exit(126);
    ::execve(program.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  // The child's ends are closed above, so the parent's reads see end of file once the child exits.
  input_ = in[1];
  output_ = out[0];
  error_ = err[0];
  makeNonBlocking(input_);
  makeNonBlocking(output_);
  makeNonBlocking(error_);
}

ChildProcess::~ChildProcess() {
  closeFd(input_);
  closeFd(output_);
  closeFd(error_);
  // finish sets pid_ to -1 after reaping, so only a child not yet reaped is killed and waited for
  // here.
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
}

void ChildProcess::closeOutput() { closeFd(output_); }

void ChildProcess::closeInput() { closeFd(input_); }

ProcessOutcome ChildProcess::finish(std::string_view input, std::chrono::seconds timeout) {
  const SigpipeIgnored ignoring;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  ProcessOutcome outcome;
  std::size_t written = 0;
  // Empty input closes standard input at once, so the child sees end of file without a zero-length
  // write.
  if (input.empty()) closeInput();

  while (input_ >= 0 || output_ >= 0 || error_ >= 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      outcome.timedOut = true;
      break;
    }
    // poll ignores entries with a negative descriptor, so streams that are already closed simply
    // drop out of the wait.
    pollfd fds[3] = {{input_, POLLOUT, 0}, {output_, POLLIN, 0}, {error_, POLLIN, 0}};
    if (::poll(fds, 3, static_cast<int>(left.count())) < 0 && errno != EINTR) break;

    // After EAGAIN or EINTR the input stays open for the next round; it is closed once every byte
    // has been written.
    if (input_ >= 0 && fds[0].revents != 0) {
      const ssize_t count = ::write(input_, input.data() + written, input.size() - written);
      if (count > 0) written += static_cast<std::size_t>(count);
      // A child that stopped reading ends the input early.
      if ((count < 0 && errno != EAGAIN && errno != EINTR) || written == input.size()) closeInput();
    }
    for (int index : {1, 2}) {
      int& fd = index == 1 ? output_ : error_;
      std::string& sink = index == 1 ? outcome.out : outcome.err;
      if (fd < 0 || fds[index].revents == 0) continue;
      char chunk[65536];
      const ssize_t count = ::read(fd, chunk, sizeof chunk);
      if (count > 0) {
        sink.append(chunk, static_cast<std::size_t>(count));
      } else if (count == 0 || (errno != EAGAIN && errno != EINTR)) {
        closeFd(fd);
      }
    }
  }
  // Covers a loop left by the timeout or a poll error, so the child is never left waiting for more
  // input.
  closeInput();
  // A timed-out child is killed so that the waitpid below cannot hang.
  if (outcome.timedOut) ::kill(pid_, SIGKILL);

  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  // Cleared so the destructor does not kill a process id that has already been reaped.
  pid_ = -1;
  if (WIFEXITED(status)) outcome.exitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) outcome.signal = WTERMSIG(status);
  return outcome;
}

ProcessOutcome ChildProcess::run(const std::filesystem::path& executable, const Options& options,
                                 std::string_view input) {
  ChildProcess child(executable, options);
  return child.finish(input);
}

}  // namespace vorn::testing
