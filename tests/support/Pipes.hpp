// Small POSIX helpers shared by the child-process drivers of the tests and benchmarks.
#pragma once

#include <string>
#include <vector>

namespace vorn::testing::detail {

// Closes a descriptor once and marks it closed.
void closeFd(int& fd);
// Makes a pipe whose ends close on exec.
void makePipe(int fds[2]);
// The argv/envp form of a list of texts, ending in a null pointer.
std::vector<char*> pointers(std::vector<std::string>& texts);

}  // namespace vorn::testing::detail
