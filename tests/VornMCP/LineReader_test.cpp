/*
 * Exercises LineReader, which hands out one line per call to next() and returns nullopt at the end
 * of input or on a read error. Inputs come either from a temporary file or from a pipe fed by a
 * second thread. Each check drains the reader fully, so it also shows that the end stays final.
 */
#include "VornMCP/LineReader.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "TestSupport.hpp"

namespace vorn {
namespace {

std::vector<std::string> allLines(LineReader& reader) {
  std::vector<std::string> lines;
  while (std::optional<std::string> line = reader.next()) lines.push_back(*line);
  EXPECT_EQ(reader.next(), std::nullopt) << "the end stays the end";
  return lines;
}

// The reader works on the raw descriptor, so the temporary file and the open descriptor must
// outlive it; both are released only after all lines are collected.
std::vector<std::string> linesOfFile(const std::string& bytes) {
  testing::TemporaryDirectory directory;
  const std::string file = (directory / "input").string();
  testing::writeFile(file, bytes);
  const int fd = ::open(file.c_str(), O_RDONLY);
  EXPECT_GE(fd, 0);
  LineReader reader(fd);
  std::vector<std::string> lines = allLines(reader);
  ::close(fd);
  return lines;
}

TEST(LineReader, removesOneLineEndingPerLine) {
  struct Case {
    std::string input;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"", {}},
      {"a\nb\n", {"a", "b"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"\n\n", {"", ""}},
      {"\r\n", {""}},
      // Only the carriage return right before the line feed belongs to the line ending.
      {"\r\r\n", {"\r"}},
      {"a\r\r\n", {"a\r"}},
      {"x\ry\n", {"x\ry"}},
      {"\rx\n", {"\rx"}},
      // A last line without a line feed has no line ending at all.
      {"tail", {"tail"}},
      {"a\ntail\r", {"a", "tail\r"}},
      {std::string("nul\0byte\n", 9), {std::string("nul\0byte", 8)}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(linesOfFile(c.input), c.lines) << ::testing::PrintToString(c.input);
  }
}

TEST(LineReader, readsLinesLongerThanItsBuffer) {
  const std::string longLine(3 * 1024 * 1024 + 17, 'x');
  const std::string crossing(64 * 1024 - 1, 'y');
  // The input ends in the long line with no line feed, so that line must still come out whole at
  // end of file.
  EXPECT_EQ(linesOfFile("short\n" + longLine + "\r\n" + crossing + "\nz\n" + longLine),
            (std::vector<std::string>{"short", longLine, crossing, "z", longLine}));
}

TEST(LineReader, waitsForTheRestOfALineThatArrivesInPieces) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  std::thread writer([fd = fds[1]] {
    // The pieces split a CRLF across two writes and include an empty write. The reader must join
    // the pieces, strip the CR that arrived separately, and return the unterminated "third" once
    // the write end closes.
    for (const char* piece : {"{\"id\"", ":1}\r", "\nsecond", "", " line\nthird"}) {
      EXPECT_EQ(::write(fd, piece, std::char_traits<char>::length(piece)),
                static_cast<ssize_t>(std::char_traits<char>::length(piece)));
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::close(fd);
  });
  LineReader reader(fds[0]);
  EXPECT_EQ(allLines(reader), (std::vector<std::string>{"{\"id\":1}", "second line", "third"}));
  writer.join();
  ::close(fds[0]);
}

TEST(LineReader, endsAtAReadError) {
  LineReader reader(-1);
  EXPECT_EQ(reader.next(), std::nullopt);
}

}  // namespace
}  // namespace vorn
