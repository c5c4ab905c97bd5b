// The command line: "--db <path>" and "--version"; every other argument is ignored.
#include "VornMCP/CommandLine.hpp"

#include <algorithm>
#include <iterator>

#include "VornStore/VornPaths.hpp"

namespace vorn {

std::string CommandLine::databasePath(const std::vector<std::string>& arguments, const char* vornDb) {
  // Only the first "--db" counts, even when it is the last argument and so names nothing.
  const auto db = std::find(arguments.begin(), arguments.end(), "--db");
  if (db != arguments.end() && std::next(db) != arguments.end()) {
    return *std::next(db);
  }
  if (vornDb != nullptr && *vornDb != '\0') {
    return vornDb;
  }
  return VornPaths::standard().database().string();
}

bool CommandLine::asksForVersion(const std::vector<std::string>& arguments) {
  return std::find(arguments.begin(), arguments.end(), "--version") != arguments.end();
}

}  // namespace vorn
