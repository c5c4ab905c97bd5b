// The vorn-mcp executable: connects standard input and output to the MCP server, one line at a time.
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "Text/Text.hpp"
#include "VornMCP/CommandLine.hpp"
#include "VornMCP/LineReader.hpp"
#include "VornMCP/LineWriter.hpp"
#include "VornMCP/MCPDates.hpp"
#include "VornMCP/MCPServer.hpp"
#include "VornMCP/MCPTools.hpp"
#include "VornMCP/MeetingLibrary.hpp"
#include "VornMCP/VornMCPVersion.hpp"

int main(int argc, char* argv[]) try {
  // A client that closes its end must not kill the server: the failed write ends the loop instead.
  std::signal(SIGPIPE, SIG_IGN);

  const std::vector<std::string> arguments(argv, argv + argc);
  const std::string path = vorn::CommandLine::databasePath(arguments, std::getenv("VORN_DB"));
  const vorn::LineWriter output(STDOUT_FILENO);

  if (vorn::CommandLine::asksForVersion(arguments)) {
    output.write(vorn::VornMCPVersion::current());
    return EXIT_SUCCESS;
  }

  const vorn::MCPServer server(vorn::VornMCPVersion::current(), vorn::MCPTools(vorn::MCPDates::systemCurrent()),
                               [path] { return vorn::MeetingLibrary::openReadOnly(path); });

  vorn::LineReader input(STDIN_FILENO);
  while (const std::optional<std::string> bytes = input.next()) {
    const std::string line = vorn::text::repairUtf8(*bytes);
    if (vorn::text::isBlankOnly(line)) {
      continue;
    }
    const std::optional<std::string> reply = server.handle(line);
    if (reply && !output.write(*reply)) {
      break;
    }
  }
  return EXIT_SUCCESS;
} catch (...) {
  // Nothing is ever written to standard error, not even for a failure no client could cause.
  return EXIT_SUCCESS;
}
