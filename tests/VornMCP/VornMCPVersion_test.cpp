// Tests of the version lookup through bundle layouts, links and property lists.
#include "VornMCP/VornMCPVersion.hpp"

#include <gtest/gtest.h>
#include <plist/plist.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "TestSupport.hpp"
#include <vector>

namespace vorn {
namespace {

namespace fs = std::filesystem;

std::string xmlPlist(const std::string& body) { return vorn::testing::xmlPropertyList(body); }

// The value element is inserted verbatim, so a case can put a non-string type under the version
// key.
std::string xmlVersionPlist(const std::string& value) {
  return xmlPlist("<dict>\n  <key>CFBundleName</key>\n  <string>vorn</string>\n"
                  "  <key>CFBundleShortVersionString</key>\n  " +
                  value + "\n</dict>");
}

constexpr std::string_view kVersionKey = "CFBundleShortVersionString";

// A binary property list of one dictionary holding the given version text.
std::string binaryVersionPlist(const std::string& version) {
  // libplist builds the binary form. The returned buffer is copied by its length, which keeps
  // embedded zero bytes, before it and the dictionary are freed, so the result owns its bytes.
  plist_t dict = plist_new_dict();
  plist_dict_set_item(dict, "CFBundleShortVersionString", plist_new_string(version.c_str()));
  char* bytes = nullptr;
  std::uint32_t length = 0;
  plist_to_bin(dict, &bytes, &length);
  std::string result(bytes, length);
  plist_to_bin_free(bytes);
  plist_free(dict);
  return result;
}

using vorn::testing::writeFile;

// A bundle folder Contents/MacOS/exe with Contents/Info.plist inside a fresh temporary directory.
class Bundle {
 public:
  Bundle() {
    // mkdtemp rewrites the XXXXXX in place, so it is given the string's writable buffer, and root_
    // takes the resulting unique path.
    std::string pattern = (fs::temp_directory_path() / "vorn-version-XXXXXX").string();
    root_ = mkdtemp(pattern.data());
    fs::create_directories(root_ / "App.app" / "Contents" / "MacOS");
    // A real file is placed at the executable path.
    writeFile(executable(), "#!/bin/sh\n");
  }
  ~Bundle() {
    // An error code is passed so that cleanup failures cannot throw from the destructor.
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  Bundle(const Bundle&) = delete;
  Bundle& operator=(const Bundle&) = delete;

  const fs::path& root() const { return root_; }
  fs::path contents() const { return root_ / "App.app" / "Contents"; }
  fs::path executable() const { return contents() / "MacOS" / "vorn-mcp"; }
  fs::path infoPlist() const { return contents() / "Info.plist"; }
  void writeInfoPlist(const std::string& bytes) const { writeFile(infoPlist(), bytes); }

 private:
  fs::path root_;
};

// Changes the working directory for the life of the object.
class ScopedCwd {
 public:
  // old_ is initialised before the working directory changes, so the destructor can restore the
  // original directory.
  explicit ScopedCwd(const fs::path& dir) : old_(fs::current_path()) { fs::current_path(dir); }
  ~ScopedCwd() {
    std::error_code ignored;
    fs::current_path(old_, ignored);
  }
  ScopedCwd(const ScopedCwd&) = delete;
  ScopedCwd& operator=(const ScopedCwd&) = delete;

 private:
  fs::path old_;
};

// The version text comes back exactly as stored: untrimmed, possibly empty, and with embedded NULs
// kept. In the UTF-16 case the five code units come back as six UTF-8 bytes, because the last
// character takes two. A non-string value, a missing key, a top level that is not a dictionary, or
// an unparsable file each gives "dev".
TEST(VornMCPVersion, readsTheVersionTextOfAnInfoPlist) {
  const struct {
    const char* name;
    std::string bytes;
    std::string expected;
  } cases[] = {
      {"xml", xmlVersionPlist("<string>1.4.2</string>"), "1.4.2"},
      {"xml untrimmed", xmlVersionPlist("<string> 2.0 beta </string>"), " 2.0 beta "},
      {"xml empty text", xmlVersionPlist("<string></string>"), ""},
      {"binary", binaryVersionPlist("3.1"), "3.1"},
      {"binary empty text", binaryVersionPlist(""), ""},
      {"binary text written by hand", vorn::testing::binaryPropertyList(kVersionKey, std::string_view("3.1")), "3.1"},
      {"binary text with a NUL", vorn::testing::binaryPropertyList(kVersionKey, std::string_view("1.0\0b", 5)),
       std::string("1.0\0b", 5)},
      {"binary UTF-16 text with a NUL", vorn::testing::binaryPropertyList(kVersionKey, std::u16string_view(u"1.0\0\u00E9", 5)),
       std::string("1.0\0\u00E9", 6)},
      {"binary text whose NUL comes first", vorn::testing::binaryPropertyList(kVersionKey, std::string_view("\0" "2", 2)),
       std::string("\0" "2", 2)},
      {"number", xmlVersionPlist("<integer>3</integer>"), "dev"},
      {"real", xmlVersionPlist("<real>1.5</real>"), "dev"},
      {"missing key", xmlPlist("<dict><key>CFBundleVersion</key><string>7</string></dict>"), "dev"},
      {"array at top", xmlPlist("<array><string>CFBundleShortVersionString</string><string>1.0</string></array>"),
       "dev"},
      {"string at top", xmlPlist("<string>1.0</string>"), "dev"},
      {"not a plist", "CFBundleShortVersionString = 1.0\n", "dev"},
      {"truncated binary", binaryVersionPlist("3.1").substr(0, 20), "dev"},
      {"empty file", "", "dev"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a fresh bundle, so no Info.plist is left over from an earlier case.
    Bundle bundle;
    bundle.writeInfoPlist(c.bytes);
    EXPECT_EQ(VornMCPVersion::fromInfoPlist(bundle.infoPlist()), c.expected);
  }
}

TEST(VornMCPVersion, isDevWithoutAReadableFile) {
  Bundle bundle;
  EXPECT_EQ(VornMCPVersion::fromInfoPlist(bundle.infoPlist()), "dev");
  // A directory at the Info.plist path makes reading fail, which must also give "dev".
  fs::create_directory(bundle.infoPlist());
  EXPECT_EQ(VornMCPVersion::fromInfoPlist(bundle.infoPlist()), "dev");
}

TEST(VornMCPVersion, looksInTheParentOfTheExecutablesFolder) {
  Bundle bundle;
  bundle.writeInfoPlist(xmlVersionPlist("<string>1.4.2</string>"));
  EXPECT_EQ(VornMCPVersion::fromProgramPath(bundle.executable().string()), "1.4.2");
  // The executable need not exist: the path alone decides where to look.
  EXPECT_EQ(VornMCPVersion::fromProgramPath((bundle.contents() / "MacOS" / "gone").string()), "1.4.2");
  // Traced for this call: the folder of Contents/Info.plist is Contents, its parent is App.app,
  // and App.app has no Info.plist, so the result is "dev".
  EXPECT_EQ(VornMCPVersion::fromProgramPath((bundle.contents() / "Info.plist").string()), "dev");
}

TEST(VornMCPVersion, followsASymbolicLinkToTheExecutable) {
  Bundle bundle;
  bundle.writeInfoPlist(binaryVersionPlist("5.0"));
  fs::create_directories(bundle.root() / "bin" / "deeper");
  const fs::path link = bundle.root() / "bin" / "deeper" / "vorn-mcp";
  // Reading the link's path as written would lead to bin/Info.plist. Getting "5.0" shows that the
  // link is resolved to the real executable first.
  fs::create_symlink(bundle.executable(), link);
  EXPECT_EQ(VornMCPVersion::fromProgramPath(link.string()), "5.0");

  // A link to the bundle folder itself resolves as well.
  const fs::path folderLink = bundle.root() / "bin" / "App";
  // The path bin/App/vorn-mcp has bin as the parent of its folder, so the result is found only
  // when the linked folder resolves to Contents/MacOS.
  fs::create_directory_symlink(bundle.contents() / "MacOS", folderLink);
  EXPECT_EQ(VornMCPVersion::fromProgramPath((folderLink / "vorn-mcp").string()), "5.0");
}

TEST(VornMCPVersion, takesARelativePathAgainstTheWorkingDirectory) {
  Bundle bundle;
  bundle.writeInfoPlist(xmlVersionPlist("<string>1.4.2</string>"));
  {
    ScopedCwd cwd(bundle.contents());
    EXPECT_EQ(VornMCPVersion::fromProgramPath("MacOS/vorn-mcp"), "1.4.2");
    // The ".." component must be resolved against the working directory like any other relative
    // path.
    EXPECT_EQ(VornMCPVersion::fromProgramPath("./MacOS/../MacOS/vorn-mcp"), "1.4.2");
  }
  {
    // A bare name is not looked up along PATH: the working directory stands in for its folder.
    ScopedCwd cwd(bundle.contents() / "MacOS");
    EXPECT_EQ(VornMCPVersion::fromProgramPath("vorn-mcp"), "1.4.2");
  }
  {
    ScopedCwd cwd(bundle.root());
    // From the bundle root, the bare name resolves to a file outside the bundle, so no Info.plist
    // is found.
    EXPECT_EQ(VornMCPVersion::fromProgramPath("vorn-mcp"), "dev");
  }
}

TEST(VornMCPVersion, isDevWithoutAProgramPath) {
  EXPECT_EQ(VornMCPVersion::fromProgramPath(std::nullopt), "dev");
  EXPECT_EQ(VornMCPVersion::fromProgramPath(""), "dev");
}

#ifdef __linux__

// When this environment variable is set, the binary acts as a probe, and its value names the file
// to write to.
const char* const probeVariable = "VORN_VERSION_PROBE_OUT";

// When this binary is started as a probe, it writes its own version to the named file and
// ends before any test runs.
const bool probed = [] {
  // This runs during static initialisation, before the test runner starts. _exit skips the runner
  // and static destructors, so the child does nothing but write the version.
  if (const char* out = std::getenv(probeVariable)) {
    writeFile(out, VornMCPVersion::current());
    _exit(0);
  }
  return false;
}();

// Starts this test binary again with the given argument list and working directory, and
// returns the version that it reports.
std::string probeCurrent(const std::vector<std::string>& arguments, const fs::path& cwd,
                         const fs::path& out) {
  // /proc/self/exe gives this binary's own path, which is why this block is built only on Linux.
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  std::vector<char*> argv;
  for (const auto& argument : arguments) {
    // The argv entries point into the caller's strings, which outlive the exec. execv needs the
    // list to end with a null pointer.
    argv.push_back(const_cast<char*>(argument.c_str()));
  }
  argv.push_back(nullptr);
  // In the child, execv returns only on failure, and a failed chdir or setenv skips it. In both
  // cases exit status 127 makes the parent's status check fail.
  const pid_t child = fork();
  if (child == 0) {
    if (chdir(cwd.c_str()) == 0 && setenv(probeVariable, out.c_str(), 1) == 0) {
      execv(self.c_str(), argv.data());
    }
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "probe status " << status;
  // The whole file the child wrote is read back as the reported version.
  std::ifstream in(out, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(VornMCPVersion, currentReadsTheProgramPathOfTheProcess) {
  // This confirms the test is running in the ordinary process and not in a probe.
  ASSERT_FALSE(probed);
  Bundle bundle;
  bundle.writeInfoPlist(xmlVersionPlist("<string>9.9</string>"));
  const fs::path out = bundle.root() / "probe.txt";
  const struct {
    const char* name;
    std::vector<std::string> arguments;
    fs::path cwd;
    std::string expected;
  } cases[] = {
      {"absolute", {bundle.executable().string(), "--version"}, bundle.root(), "9.9"},
      {"relative", {"Contents/MacOS/vorn-mcp"}, bundle.root() / "App.app", "9.9"},
      {"outside a bundle", {"vorn-mcp"}, bundle.root(), "dev"},
      {"no arguments", {}, bundle.root(), "dev"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The output file is removed so that a probe which writes nothing cannot pass by leaving an
    // earlier case's result in place.
    fs::remove(out);
    EXPECT_EQ(probeCurrent(c.arguments, c.cwd, out), c.expected);
  }
}

#endif

}  // namespace
}  // namespace vorn
