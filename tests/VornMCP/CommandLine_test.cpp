/*
 * Checks two functions over an argument vector. databasePath takes the value after the first exact
 * "--db"; without one, it takes the second argument if that is non-null and nonempty, and
 * otherwise the standard database path. asksForVersion looks for an exact "--version" anywhere.
 * Both treat the first element like any other argument. "--db" followed by "--version" gives that
 * text as the path and also asks for the version.
 */
#include "VornMCP/CommandLine.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "VornStore/VornPaths.hpp"

namespace vorn {
namespace {

TEST(CommandLine, takesTheDatabasePathFromTheFirstDbThenVornDbThenTheDefault) {
  // The fallback is computed from VornPaths and not written out, so the cases hold on any machine.
  const std::string standard = VornPaths::standard().database().string();
  struct Case {
    std::vector<std::string> arguments;
    const char* vornDb;
    std::string path;
  };
  // The value after "--db" is taken exactly as given, whether empty, with a tilde, relative or
  // another option. Only the first "--db" counts, and neither "--db=" nor "--DB" is the option.
  const std::vector<Case> cases = {
      {{"vorn-mcp", "--db", "/tmp/a.sqlite"}, "/env.sqlite", "/tmp/a.sqlite"},
      {{"vorn-mcp", "--db", "a", "--db", "b"}, nullptr, "a"},
      {{"vorn-mcp", "--db", ""}, "/env.sqlite", ""},
      {{"vorn-mcp", "--db", "--version"}, nullptr, "--version"},
      {{"vorn-mcp", "--db", "~/x.sqlite"}, nullptr, "~/x.sqlite"},
      {{"vorn-mcp", "--db", "relative/v.sqlite"}, nullptr, "relative/v.sqlite"},
      {{"vorn-mcp", "other", "--db", "x"}, nullptr, "x"},
      // The program path is an argument like any other.
      {{"--db", "x"}, nullptr, "x"},
      // A "--db" that names nothing leaves the choice to the environment.
      {{"vorn-mcp", "--db"}, "/env.sqlite", "/env.sqlite"},
      {{"vorn-mcp", "--db"}, nullptr, standard},
      {{"vorn-mcp", "--db=/tmp/a.sqlite"}, nullptr, standard},
      {{"vorn-mcp", "--DB", "/tmp/a.sqlite"}, nullptr, standard},
      {{"vorn-mcp"}, "/env.sqlite", "/env.sqlite"},
      {{"vorn-mcp"}, " ", " "},
      {{"vorn-mcp"}, "", standard},
      {{"vorn-mcp"}, nullptr, standard},
      {{}, nullptr, standard},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CommandLine::databasePath(c.arguments, c.vornDb), c.path) << ::testing::PrintToString(c.arguments);
  }
}

TEST(CommandLine, asksForTheVersionWhereverTheOptionStands) {
  struct Case {
    std::vector<std::string> arguments;
    bool asks;
  };
  const std::vector<Case> cases = {
      {{"vorn-mcp", "--version"}, true},
      {{"vorn-mcp", "--db", "--version"}, true},
      {{"vorn-mcp", "--version", "--db", "/missing.sqlite"}, true},
      {{"--version"}, true},
      {{"vorn-mcp"}, false},
      {{"vorn-mcp", "--Version", "-v", "--version=1", "version"}, false},
      {{}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CommandLine::asksForVersion(c.arguments), c.asks) << ::testing::PrintToString(c.arguments);
  }
}

}  // namespace
}  // namespace vorn
