// The server's own error type.
#include "VornMCP/MCPError.hpp"

namespace vorn {

MCPError::MCPError(const std::string& message) : std::runtime_error(message) {}

}  // namespace vorn
