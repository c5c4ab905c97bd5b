// Buffered line reading: each byte is read once, searched once and copied out once.
#include "VornMCP/LineReader.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace vorn {

namespace {

constexpr std::size_t readSize = 64 * 1024;

}  // namespace

LineReader::LineReader(int fd) : fd_(fd) {}

std::optional<std::string> LineReader::next() {
  for (;;) {
    const std::size_t lineFeed = buffer_.find('\n', scanned_);
    if (lineFeed != std::string::npos) {
      return takeLine(lineFeed, true);
    }
    scanned_ = buffer_.size();
    if (ended_ || !fill()) {
      ended_ = true;
      if (start_ == buffer_.size()) {
        return std::nullopt;
      }
      return takeLine(buffer_.size(), false);
    }
  }
}

bool LineReader::fill() {
  // Drop what was already returned, so the buffer holds at most one partial line and one read.
  if (start_ > 0) {
    buffer_.erase(0, start_);
    scanned_ -= start_;
    start_ = 0;
  }
  const std::size_t used = buffer_.size();
  buffer_.resize(used + readSize);
  for (;;) {
    const ssize_t count = ::read(fd_, buffer_.data() + used, readSize);
    if (count < 0 && errno == EINTR) {
      continue;
    }
    // Someone may have left the descriptor non-blocking: wait for input instead of giving up.
    if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd waiting{fd_, POLLIN, 0};
      if (::poll(&waiting, 1, -1) >= 0 || errno == EINTR) {
        continue;
      }
    }
    // A read error ends the input just as the end of the file does.
    buffer_.resize(used + (count > 0 ? static_cast<std::size_t>(count) : 0));
    return count > 0;
  }
}

std::string LineReader::takeLine(std::size_t end, bool hasLineFeed) {
  std::size_t length = end - start_;
  if (hasLineFeed && length > 0 && buffer_[end - 1] == '\r') {
    --length;
  }
  std::string line = buffer_.substr(start_, length);
  start_ = hasLineFeed ? end + 1 : end;
  scanned_ = start_;
  return line;
}

}  // namespace vorn
