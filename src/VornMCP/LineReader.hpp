// Reads a file descriptor line by line, through one buffer, for lines of any length.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace vorn {

class LineReader {
 public:
  // Reads from `fd`, which the reader neither owns nor closes.
  explicit LineReader(int fd);

  // Returns the next line without its line ending, or none once the input has ended or failed.
  // The line ending is a line feed and one carriage return right before it; a last line without
  // a line feed is returned whole, a final carriage return included.
  std::optional<std::string> next();

 private:
  // Reads more bytes onto the end of the buffer; false at end of input or on a read error.
  bool fill();
  std::string takeLine(std::size_t end, bool hasLineFeed);

  int fd_;
  std::string buffer_;
  // Where the unreturned bytes begin, and how far they are known to hold no line feed.
  std::size_t start_ = 0;
  std::size_t scanned_ = 0;
  bool ended_ = false;
};

}  // namespace vorn
