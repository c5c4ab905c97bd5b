/*
 * Tests LineWriter, which writes a text plus one line feed to a descriptor and reports success as
 * a bool. A second thread drains the pipe, so a write larger than the pipe's capacity can finish.
 * A pipe with no reader or an invalid descriptor must give false.
 */
#include "VornMCP/LineWriter.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <thread>

namespace vorn {
namespace {

// Reads until the write end is closed.
std::string drain(int fd) {
  std::string bytes;
  char chunk[65536];
  ssize_t count = 0;
  while ((count = ::read(fd, chunk, sizeof chunk)) > 0) bytes.append(chunk, static_cast<std::size_t>(count));
  return bytes;
}

// Ignores SIGPIPE while a test writes into a pipe nobody reads.
class IgnoringSigpipe {
 public:
  // Saves the previous handler for the destructor to restore. Without ignoring the signal, writing
  // to a closed pipe would end the process instead of the write failing.
  IgnoringSigpipe() : previous_(std::signal(SIGPIPE, SIG_IGN)) {}
  ~IgnoringSigpipe() { std::signal(SIGPIPE, previous_); }
  IgnoringSigpipe(const IgnoringSigpipe&) = delete;
  IgnoringSigpipe& operator=(const IgnoringSigpipe&) = delete;

 private:
  void (*previous_)(int);
};

TEST(LineWriter, writesTheTextAndOneLineFeed) {
  for (const std::string& text : {std::string(), std::string("{\"id\":1}"), std::string(4 * 1024 * 1024, 'r')}) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    std::string received;
    std::thread reader([&] { received = drain(fds[0]); });
    EXPECT_TRUE(LineWriter(fds[1]).write(text));
    ::close(fds[1]);
    reader.join();
    ::close(fds[0]);
    EXPECT_EQ(received, text + "\n");
  }
}

TEST(LineWriter, failsWhenNobodyReads) {
  const IgnoringSigpipe ignoring;
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ::close(fds[0]);
  EXPECT_FALSE(LineWriter(fds[1]).write("{\"id\":1}"));
  ::close(fds[1]);
  EXPECT_FALSE(LineWriter(-1).write("x"));
}

}  // namespace
}  // namespace vorn
