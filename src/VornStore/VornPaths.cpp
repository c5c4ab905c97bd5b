// The data-directory layout: pure path computations, no disk access.
#include "VornStore/VornPaths.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vorn {

namespace {

namespace fs = std::filesystem;

// Copies the id byte by byte between double quotes, so an id of the three bytes a, NUL, b reads as
// "a\0b" in the message.
std::string invalidIdMessage(std::string_view id) {
  std::string message = "Not a valid meeting folder name: \"";
  for (char c : id) {
    // what() ends at the first NUL, so show it instead of embedding it.
    if (c == '\0') {
      message += "\\0";
    } else {
      message += c;
    }
  }
  message += '"';
  return message;
}

// Accepts only a name that appending to base/meetings turns into exactly one folder below it:
// "2024" passes, while "a/b", ".." and "" fail.
bool isOrdinaryComponent(std::string_view id) {
  return !id.empty() && id != "." && id != ".." && id.find('/') == std::string_view::npos &&
         id.find('\0') == std::string_view::npos;
}

// An empty variable counts as unset, so HOME="" falls back to the password entry rather than
// giving a relative path.
std::optional<std::string> environment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') {
    return std::nullopt;
  }
  return std::string(value);
}

std::optional<std::string> passwordHome() {
  // sysconf returns -1 when the system suggests no size, so 1024 bytes is the starting size then.
  long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 1024);
  passwd entry{};
  passwd* found = nullptr;
  int rc = 0;
  // Only ERANGE, meaning the buffer is too small, retries, with a doubled buffer; any other error,
  // or no entry for the user, ends in nullopt below.
  while ((rc = getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found)) == ERANGE) {
    buffer.resize(buffer.size() * 2);
  }
  if (rc != 0 || found == nullptr || found->pw_dir == nullptr || *found->pw_dir == '\0') {
    return std::nullopt;
  }
  return std::string(found->pw_dir);
}

// HOME wins over the password entry, so setting HOME moves the whole data directory.
fs::path homeDirectory() {
  if (auto home = environment("HOME")) {
    return *home;
  }
  if (auto home = passwordHome()) {
    return *home;
  }
  // A user without any home still gets a well-formed path; it simply will not exist.
  return "/";
}

fs::path applicationSupportDirectory() {
#ifdef __APPLE__
  return homeDirectory() / "Library" / "Application Support";
#else
  // On other systems an absolute XDG_DATA_HOME is used as is; otherwise the directory is
  // home/.local/share.
  if (auto dataHome = environment("XDG_DATA_HOME")) {
    fs::path candidate = *dataHome;
    // A relative value is invalid for XDG and ignored.
    if (candidate.is_absolute()) {
      return candidate;
    }
  }
  return homeDirectory() / ".local" / "share";
#endif
}

}  // namespace

InvalidMeetingIdError::InvalidMeetingIdError(std::string_view id)
    : std::invalid_argument(invalidIdMessage(id)) {}

VornPaths::VornPaths(std::filesystem::path baseDirectory) : base(std::move(baseDirectory)) {}

VornPaths VornPaths::standard() { return VornPaths(applicationSupportDirectory() / "vorn"); }

std::filesystem::path VornPaths::database() const { return base / "vorn.sqlite"; }

std::filesystem::path VornPaths::models() const { return base / "models"; }

// Every per-meeting directory is built through here, so each of them throws the same
// InvalidMeetingIdError before any path is formed.
std::filesystem::path VornPaths::meetingDir(std::string_view id) const {
  if (!isOrdinaryComponent(id)) {
    throw InvalidMeetingIdError(id);
  }
  return base / "meetings" / fs::path(std::string(id));
}

std::filesystem::path VornPaths::pendingDir(std::string_view id) const {
  return meetingDir(id) / "pending";
}

std::filesystem::path VornPaths::doneDir(std::string_view id) const { return meetingDir(id) / "done"; }

std::filesystem::path VornPaths::screenshotsDir(std::string_view id) const {
  return meetingDir(id) / "screenshots";
}

}  // namespace vorn
