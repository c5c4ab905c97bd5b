// The server's own error type.
#include "VornMCP/MCPError.hpp"

#include <utility>

namespace vorn {

MCPError::MCPError(std::string message) : std::runtime_error(message), message_(std::move(message)) {}

}  // namespace vorn
