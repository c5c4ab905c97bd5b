// The server's error for every failure it words itself; its description is the message unchanged.
#pragma once

#include <stdexcept>
#include <string>

namespace vorn {

class MCPError : public std::runtime_error {
 public:
  explicit MCPError(std::string message);
  // The whole message; what() would stop at a NUL that a client's text may hold.
  const std::string& message() const { return message_; }

 private:
  std::string message_;
};

}  // namespace vorn
