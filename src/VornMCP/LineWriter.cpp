// One write per line, so a reader never sees half a reply before the rest is ready.
#include "VornMCP/LineWriter.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace vorn {

LineWriter::LineWriter(int fd) : fd_(fd) {}

bool LineWriter::write(std::string_view text) const {
  std::string line;
  line.reserve(text.size() + 1);
  line.append(text);
  line.push_back('\n');

  std::size_t written = 0;
  while (written < line.size()) {
    const ssize_t count = ::write(fd_, line.data() + written, line.size() - written);
    if (count < 0) {
      if (errno == EINTR) {
        continue;
      }
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        pollfd waiting{fd_, POLLOUT, 0};
        if (::poll(&waiting, 1, -1) >= 0 || errno == EINTR) {
          continue;
        }
      }
      return false;
    }
    written += static_cast<std::size_t>(count);
  }
  return true;
}

}  // namespace vorn
