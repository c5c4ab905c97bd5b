// What the executable's arguments and environment ask for: the database path and the version option.
#pragma once

#include <string>
#include <vector>

namespace vorn {

struct CommandLine {
  CommandLine() = delete;

  // Returns the argument after the first "--db" unless that "--db" is last, unchanged even when
  // empty; else `vornDb` when it is set and not empty; else the database in the standard data directory.
  static std::string databasePath(const std::vector<std::string>& arguments, const char* vornDb);

  // Whether any argument, the program path included, is exactly "--version".
  static bool asksForVersion(const std::vector<std::string>& arguments);
};

}  // namespace vorn
