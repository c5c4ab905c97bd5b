// The text a client sees for a failed tool call, whatever was thrown.
#pragma once

#include <string>

namespace vorn {

// Returns the description of the exception being handled: an MCPError's whole message, another exception's
// what(), or a fixed text for a throw of something that is no exception. Call it only inside a catch block.
std::string currentFailureText();

}  // namespace vorn
