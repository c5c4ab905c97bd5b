// Pipes and argument vectors for spawning the server in tests.
#include "Pipes.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <stdexcept>

namespace vorn::testing::detail {

void closeFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

void makePipe(int fds[2]) {
  if (::pipe(fds) != 0) throw std::runtime_error("pipe failed");
  ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);
  ::fcntl(fds[1], F_SETFD, FD_CLOEXEC);
}

std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> result;
  for (std::string& text : texts) result.push_back(text.data());
  result.push_back(nullptr);
  return result;
}

}  // namespace vorn::testing::detail
