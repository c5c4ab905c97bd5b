// Turning the exception in flight into the text of a failed tool call.
#include "VornMCP/ToolFailure.hpp"

#include <exception>
#include <string_view>

#include "VornMCP/MCPError.hpp"

namespace vorn {

namespace {

// Only a throw of something that is not a std::exception lands here.
constexpr std::string_view kUnexpectedFailure = "The tool failed unexpectedly.";

}  // namespace

std::string currentFailureText() {
  try {
    throw;
  } catch (const MCPError& error) {
    return error.message();
  } catch (const std::exception& error) {
    // The database's errors and anything else alike: the description is the whole answer.
    return error.what();
  } catch (...) {
    return std::string(kUnexpectedFailure);
  }
}

}  // namespace vorn
