// The executable's start: "--version", the bundle's version, and where the database path comes from.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "Fixtures.hpp"
#include "MeetingDatabaseFile.hpp"
#include "ServerHarness.hpp"

namespace vorn {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::ChildProcess;
using testing::expectCleanExit;
using testing::ServerHarness;

// End-to-end tests of the built server's start-up, each run through a ServerHarness that supplies
// a home folder and environment. makeBundle copies the server into an app-bundle layout beside an
// Info.plist, so the version the server reports can be controlled. runAs starts a given executable
// under a chosen argv[0] and working directory. databasePath sends one list_meetings call and cuts
// the path the server chose out of its missing-database error text. The tests cover --version,
// where the version comes from, the order of sources for the database path, and a URI-like path
// opened as a plain file name.
const char* const initializeLine = R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{}})"
                                   "\n";

std::string infoPlist(const std::string& versionElement) {
  // Wraps the given value element as the only key of a property-list dictionary; the tests pass
  // both string and integer elements.
  return testing::xmlPropertyList("<dict>\n  <key>CFBundleShortVersionString</key>\n  " + versionElement + "\n</dict>");
}

class ServerStartup : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(testing::serverBinary().empty()) << "VORN_TEST_BINARY_DIR must name the build folder";
    ASSERT_TRUE(fs::exists(testing::serverBinary())) << testing::serverBinary();
  }

  // An app bundle under the home folder holding a copy of the server and the given Info.plist.
  fs::path makeBundle(const std::string& name, const std::string& versionElement) const {
    const fs::path contents = harness.home() / (name + ".app") / "Contents";
    fs::create_directories(contents / "MacOS");
    // The copy sits in Contents/MacOS and the Info.plist one level up, in Contents, which is where
    // the tests place the version.
    fs::copy_file(testing::serverBinary(), contents / "MacOS" / "vorn-mcp");
    testing::writeFile(contents / "Info.plist", infoPlist(versionElement));
    return contents / "MacOS" / "vorn-mcp";
  }

  testing::ProcessOutcome runAs(const fs::path& executable, const std::string& programPath,
                                const std::vector<std::string>& arguments, const std::string& input,
                                std::optional<fs::path> workingDirectory = std::nullopt) const {
    ChildProcess::Options options;
    // programPath becomes argv[0] and may differ from the executable actually started, which the
    // bare-name cases below rely on.
    options.arguments.push_back(programPath);
    options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
    options.environment = harness.environment();
    options.workingDirectory = std::move(workingDirectory);
    return ChildProcess::run(executable, options, input);
  }

  // The database path the server settled on, read back from a tool call's missing-database text.
  std::string databasePath(const std::vector<std::string>& arguments, const std::vector<std::string>& environment) {
    const testing::ProcessOutcome outcome = harness.serve(
        arguments, R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"list_meetings"}})" "\n",
        environment);
    expectCleanExit(outcome);
    const json reply = json::parse(outcome.out);
    const json& result = reply.at("result");
    // With no database at the path, the call still gets a reply, marked as an error result.
    EXPECT_EQ(result.value("isError", false), true) << reply;
    const std::string text = result.at("content").at(0).at("text");
    const std::string prefix = "Could not open vorn's database: There is no vorn database at ";
    const std::string suffix = " yet. Record a meeting in vorn first.";
    // The length check comes first so the suffix compare cannot start before the text; prefix +
    // "/nowhere/a.sqlite" + suffix gives back "/nowhere/a.sqlite".
    if (text.size() < prefix.size() + suffix.size() || text.compare(0, prefix.size(), prefix) != 0 ||
        text.compare(text.size() - suffix.size(), suffix.size(), suffix) != 0) {
      ADD_FAILURE() << "not the missing-database text: " << text;
      return {};
    }
    return text.substr(prefix.size(), text.size() - prefix.size() - suffix.size());
  }

  ServerHarness harness;
};

TEST_F(ServerStartup, printsTheVersionAloneWhateverElseIsGiven) {
  // --version wins even where --db has no value, names a missing file, or is followed by extra
  // words; the build binary sits in no bundle, so each prints dev.
  const std::vector<std::vector<std::string>> argumentLists = {
      {"--version"},
      {"--db", "--version"},
      {"--db", "/missing/vorn.sqlite", "--version"},
      {"--version", "--db", "/missing/vorn.sqlite", "extra"},
  };
  for (const auto& arguments : argumentLists) {
    const testing::ProcessOutcome outcome = harness.serve(arguments, initializeLine);
    expectCleanExit(outcome);
    EXPECT_EQ(outcome.out, "dev\n") << ::testing::PrintToString(arguments);
  }
  // Printing the version did not create the named file.
  EXPECT_FALSE(fs::exists("/missing/vorn.sqlite"));
}

TEST_F(ServerStartup, readsTheVersionFromTheBundleAroundTheResolvedExecutable) {
  const fs::path inBundle = makeBundle("Vorn", "<string>4.5.6</string>");
  // Only a string version counts: the integer element leaves the server at dev.
  const fs::path numbered = makeBundle("Numbered", "<integer>7</integer>");
  fs::create_directories(harness.home() / "bin");
  const fs::path link = harness.home() / "bin" / "vorn-mcp";
  // A link outside any bundle is followed to the bundle's executable, so it reports 4.5.6.
  fs::create_symlink(inBundle, link);
  // A link inside a bundle counts for nothing: its target lies in the build folder.
  const fs::path linkedOut = harness.home() / "Linked.app" / "Contents" / "MacOS" / "vorn-mcp";
  fs::create_directories(linkedOut.parent_path());
  testing::writeFile(linkedOut.parent_path().parent_path() / "Info.plist", infoPlist("<string>9.9</string>"));
  fs::create_symlink(testing::serverBinary(), linkedOut);

  struct Case {
    fs::path executable;
    std::string programPath;
    std::optional<fs::path> workingDirectory;
    std::string version;
  };
  // The lookup follows argv[0], not the binary that runs: the same bundle executable reports dev
  // when its bare name is resolved in the home folder.
  const std::vector<Case> cases = {
      {inBundle, inBundle.string(), std::nullopt, "4.5.6"},
      {link, link.string(), std::nullopt, "4.5.6"},
      {linkedOut, linkedOut.string(), std::nullopt, "dev"},
      {numbered, numbered.string(), std::nullopt, "dev"},
      // A bare name is taken relative to the working directory.
      {inBundle, "vorn-mcp", inBundle.parent_path(), "4.5.6"},
      {inBundle, "vorn-mcp", harness.home().path(), "dev"},
  };
  for (const Case& c : cases) {
    const testing::ProcessOutcome version = runAs(c.executable, c.programPath, {"--version"}, "", c.workingDirectory);
    expectCleanExit(version);
    EXPECT_EQ(version.out, c.version + "\n") << c.programPath;

    // The same version must appear in the initialize reply's serverInfo.
    const testing::ProcessOutcome served = runAs(c.executable, c.programPath, {}, initializeLine, c.workingDirectory);
    expectCleanExit(served);
    EXPECT_EQ(json::parse(served.out).at("result").at("serverInfo").value("version", ""), c.version) << c.programPath;
  }
}

TEST_F(ServerStartup, keepsEveryCharacterOfTheVersionTextNulIncluded) {
  const fs::path executable = makeBundle("Nul", "<string>unused</string>");
  // A binary property list replaces the XML one so the version can carry a NUL byte.
  testing::writeFile(executable.parent_path().parent_path() / "Info.plist",
                     testing::binaryPropertyList("CFBundleShortVersionString", std::string_view("1.0\0b", 5)));

  const testing::ProcessOutcome version = runAs(executable, executable.string(), {"--version"}, "");
  expectCleanExit(version);
  EXPECT_EQ(version.out, std::string("1.0\0b\n", 6));

  const testing::ProcessOutcome served = runAs(executable, executable.string(), {}, initializeLine);
  expectCleanExit(served);
  EXPECT_NE(served.out.find(R"("version":"1.0\u0000b")"), std::string::npos) << served.out;
}

TEST_F(ServerStartup, takesTheDatabasePathFromTheCommandLineThenTheEnvironmentThenTheDefault) {
  const std::string home = harness.home().path().string();
#ifdef __APPLE__
  const std::string standard = home + "/Library/Application Support/vorn/vorn.sqlite";
  const std::string standardWithDataHome = standard;
#else
  const std::string standard = home + "/.local/share/vorn/vorn.sqlite";
  // Off Apple, XDG_DATA_HOME set to home/data moves the default under it.
  const std::string standardWithDataHome = home + "/data/vorn/vorn.sqlite";
#endif
  struct Case {
    std::vector<std::string> arguments;
    std::vector<std::string> environment;
    std::string path;
  };
  // Top to bottom: the first --db wins over later ones and over VORN_DB, even when empty or
  // relative; a --db with no value falls back to VORN_DB; the --db= spelling is not taken as the
  // option; a VORN_DB of one space is used but an empty one is not; XDG_DATA_HOME counts only off
  // Apple.
  const std::vector<Case> cases = {
      {{"--db", "/nowhere/a.sqlite"}, {"VORN_DB=/nowhere/env.sqlite"}, "/nowhere/a.sqlite"},
      {{"--db", "/nowhere/a.sqlite", "--db", "/nowhere/b.sqlite"}, {}, "/nowhere/a.sqlite"},
      {{"--db", ""}, {"VORN_DB=/nowhere/env.sqlite"}, ""},
      {{"--db", "relative/v.sqlite"}, {}, "relative/v.sqlite"},
      {{"--db", "/nowhere/\xff.sqlite"}, {}, "/nowhere/\xEF\xBF\xBD.sqlite"},
      {{"--db"}, {"VORN_DB=/nowhere/env.sqlite"}, "/nowhere/env.sqlite"},
      {{"--db=/nowhere/a.sqlite"}, {}, standard},
      {{}, {"VORN_DB= "}, " "},
      {{}, {"VORN_DB="}, standard},
      {{}, {}, standard},
      {{"--db"}, {}, standard},
      {{}, {"XDG_DATA_HOME=" + home + "/data"}, standardWithDataHome},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(databasePath(c.arguments, c.environment), c.path)
        << ::testing::PrintToString(c.arguments) << " " << ::testing::PrintToString(c.environment);
  }
  // Asking for the default path creates nothing.
  EXPECT_FALSE(fs::exists(harness.home() / ".local"));
  EXPECT_FALSE(fs::exists(harness.home() / "Library"));
}

TEST_F(ServerStartup, takesADatabasePathThatLooksLikeAUriAsAFileName) {
  // Each file is made elsewhere and copied in, so that making them cannot depend on how names are read.
  const auto place = [&](const std::string& name, const std::string& title) {
    // Each helper database lives in its own temporary file and is copied into the home folder
    // under the given name.
    const testing::MeetingDatabaseFile database;
    database.add(testing::makeMeeting("m-" + title, title, "2026-11-13 13:05:00.000"));
    fs::copy_file(database.file(), harness.home() / name);
  };
  place("x.sqlite", "Decoy");
  // A file literally named file:x.sqlite, beside the decoy x.sqlite that a URI reading of the name
  // would open.
  place("file:x.sqlite", "Literal");
  const testing::ProcessOutcome outcome =
      runAs(testing::serverBinary(), testing::serverBinary().string(), {"--db", "file:x.sqlite"},
            R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"list_meetings"}})"
            "\n",
            harness.home().path());
  expectCleanExit(outcome);
  const json result = json::parse(outcome.out).at("result");
  const std::string text = result.at("content").at(0).at("text");
  // A successful result carries no isError key at all.
  EXPECT_FALSE(result.contains("isError")) << result;
  EXPECT_NE(text.find("Literal"), std::string::npos) << text;
  // Seeing Literal and not Decoy shows the name was opened as a plain file path.
  EXPECT_EQ(text.find("Decoy"), std::string::npos) << text;
}

}  // namespace
}  // namespace vorn
