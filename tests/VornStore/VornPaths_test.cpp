// Tests of the data-directory paths and the meeting-id check.
#include "VornStore/VornPaths.hpp"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vorn {
namespace {

namespace fs = std::filesystem;

// Sets or clears one environment variable for the life of the object, then puts it back.
class ScopedEnv {
 public:
  // Tests VornPaths: its base kept as given, the fixed layout of files and folders under it,
  // meeting ids that must be one ordinary path component, and where standard() puts the base from
  // HOME, XDG_DATA_HOME or the password database. ScopedEnv and TempDir give each standard() test
  // its own environment and an empty folder, and the tests then check that folder is still empty,
  // showing that working out the base created nothing.
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    // The old value is read before apply changes it, so the destructor can put it back; a variable
    // that was unset leaves old_ empty and is unset again.
    if (const char* old = std::getenv(name)) {
      old_ = old;
    }
    apply(value);
  }
  ~ScopedEnv() { apply(old_); }
  // Copying is deleted so only one object restores the variable.
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  void apply(const std::optional<std::string>& value) {
    if (value) {
      setenv(name_.c_str(), value->c_str(), 1);
    } else {
      unsetenv(name_.c_str());
    }
  }

  std::string name_;
  std::optional<std::string> old_;
};

// An empty directory of its own, removed with everything in it.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "vorn-paths-XXXXXX").string();
    // mkdtemp fills in the XXXXXX in pattern's buffer and creates the directory, so each TempDir
    // gets a fresh name.
    path_ = mkdtemp(pattern.data());
  }
  ~TempDir() {
    // The error code keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

TEST(VornPaths, keepsTheBaseUnchanged) {
  // The base is stored as given: not made absolute and not stripped of a trailing slash.
  EXPECT_EQ(VornPaths("relative/dir/").base.string(), "relative/dir/");
  EXPECT_EQ(VornPaths("/tmp/x").base.string(), "/tmp/x");
}

TEST(VornPaths, joinsWithOneSeparatorWithOrWithoutTrailingSlash) {
  // Both spellings of the base must yield the same joined paths, with a single separator.
  for (const char* base : {"/tmp/x", "/tmp/x/"}) {
    SCOPED_TRACE(base);
    const VornPaths paths(base);
    EXPECT_EQ(paths.database().string(), "/tmp/x/vorn.sqlite");
    EXPECT_EQ(paths.models().string(), "/tmp/x/models");
    EXPECT_EQ(paths.meetingDir("abc").string(), "/tmp/x/meetings/abc");
    EXPECT_EQ(paths.pendingDir("abc").string(), "/tmp/x/meetings/abc/pending");
    EXPECT_EQ(paths.doneDir("abc").string(), "/tmp/x/meetings/abc/done");
    EXPECT_EQ(paths.screenshotsDir("abc").string(), "/tmp/x/meetings/abc/screenshots");
  }
}

TEST(VornPaths, usesTheIdsCharactersAsTheFolderName) {
  const VornPaths paths("/tmp/x");
  struct Case {
    std::string id;
    std::string expected;
  };
  // Spaces, non-ASCII bytes, leading or inner dots and percent signs are kept verbatim; only ids
  // like those in the next test are refused.
  const std::vector<Case> cases = {
      {"Team sync 2026", "/tmp/x/meetings/Team sync 2026"},
      {"R\xC3\xA9union", "/tmp/x/meetings/R\xC3\xA9union"},
      {"...", "/tmp/x/meetings/..."},
      {".hidden", "/tmp/x/meetings/.hidden"},
      {"a..b", "/tmp/x/meetings/a..b"},
      {"100%20done?", "/tmp/x/meetings/100%20done?"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(paths.meetingDir(c.id).string(), c.expected);
    EXPECT_EQ(paths.doneDir(c.id).string(), c.expected + "/done");
  }
}

TEST(VornPaths, refusesIdsThatAreNotOneOrdinaryComponent) {
  const VornPaths paths("/tmp/x");
  // Each id is empty, is "." or "..", contains a slash, or contains a NUL byte.
  const std::vector<std::string> ids = {
      "", ".", "..", "a/b", "/etc", "../escape", "abc/", std::string("a\0b", 3), std::string(1, '\0'),
  };
  using Member = fs::path (VornPaths::*)(std::string_view) const;
  for (Member member :
       {&VornPaths::meetingDir, &VornPaths::pendingDir, &VornPaths::doneDir, &VornPaths::screenshotsDir}) {
    for (const auto& id : ids) {
      SCOPED_TRACE(id);
      EXPECT_THROW((paths.*member)(id), InvalidMeetingIdError);
    }
  }
}

TEST(VornPaths, refusalNamesTheId) {
  const VornPaths paths("/tmp/x");
  struct Case {
    std::string id;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"..", "Not a valid meeting folder name: \"..\""},
      {"a/b", "Not a valid meeting folder name: \"a/b\""},
      {"", "Not a valid meeting folder name: \"\""},
      {std::string("a\0b", 3), "Not a valid meeting folder name: \"a\\0b\""},
  };
  for (const auto& c : cases) {
    try {
      paths.meetingDir(c.id);
      ADD_FAILURE() << "no error for " << c.message;
    } catch (const std::invalid_argument& error) {
      EXPECT_EQ(std::string(error.what()), c.message);
    }
  }
}

#ifdef __APPLE__

TEST(VornPathsStandard, isApplicationSupportInTheHomeFolder) {
  TempDir home;
  ScopedEnv homeVar("HOME", home.path().string());
  EXPECT_EQ(VornPaths::standard().base, home.path() / "Library" / "Application Support" / "vorn");
  // standard() only computes the path; the still-empty home shows it created no folders.
  EXPECT_TRUE(fs::is_empty(home.path()));
}

#else

TEST(VornPathsStandard, usesAnAbsoluteXdgDataHome) {
  TempDir dir;
  // The XDG directory does not exist yet and is still used as is, with vorn appended.
  const fs::path dataHome = dir.path() / "not-yet" / "data";
  ScopedEnv xdg("XDG_DATA_HOME", dataHome.string());
  const VornPaths paths = VornPaths::standard();
  EXPECT_EQ(paths.base, dataHome / "vorn");
  EXPECT_EQ(paths.database(), dataHome / "vorn" / "vorn.sqlite");
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(VornPathsStandard, fallsBackToLocalShareUnderHome) {
  TempDir home;
  ScopedEnv homeVar("HOME", home.path().string());
  // Unset, empty and relative XDG_DATA_HOME values are all ignored in favour of HOME/.local/share.
  for (std::optional<std::string> xdg : {std::optional<std::string>(), std::optional<std::string>(""),
                                         std::optional<std::string>("relative/data")}) {
    SCOPED_TRACE(xdg.value_or("(unset)"));
    ScopedEnv xdgVar("XDG_DATA_HOME", xdg);
    EXPECT_EQ(VornPaths::standard().base, home.path() / ".local" / "share" / "vorn");
  }
  EXPECT_TRUE(fs::is_empty(home.path()));
}

TEST(VornPathsStandard, usesThePasswordDatabaseWithoutHome) {
  const passwd* entry = getpwuid(getuid());
  ASSERT_NE(entry, nullptr);
  const fs::path expected = fs::path(entry->pw_dir) / ".local" / "share" / "vorn";
  ScopedEnv xdg("XDG_DATA_HOME", std::nullopt);
  // With XDG_DATA_HOME unset and HOME unset or empty, the home folder comes from the current
  // user's password entry.
  for (std::optional<std::string> home : {std::optional<std::string>(), std::optional<std::string>("")}) {
    ScopedEnv homeVar("HOME", home);
    EXPECT_EQ(VornPaths::standard().base, expected);
  }
}

#endif

}  // namespace
}  // namespace vorn
