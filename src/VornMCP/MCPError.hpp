// The server's error for every failure it words itself; its description is the message unchanged.
#pragma once

#include <stdexcept>
#include <string>

namespace vorn {

class MCPError : public std::runtime_error {
 public:
  explicit MCPError(const std::string& message);
  std::string message() const { return what(); }
};

}  // namespace vorn
