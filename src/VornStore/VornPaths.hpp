// The places on disk where the meeting recorder keeps its data; computes paths, never touches the disk.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string_view>

namespace vorn {

// Refuses a meeting id that is not one ordinary path component, so no meeting folder
// can lie outside base/meetings.
class InvalidMeetingIdError : public std::invalid_argument {
 public:
  explicit InvalidMeetingIdError(std::string_view id);
};

struct VornPaths {
  std::filesystem::path base;

  explicit VornPaths(std::filesystem::path baseDirectory);

  // Returns the user's data directory plus "vorn", computed afresh at every call; creates nothing.
  static VornPaths standard();

  std::filesystem::path database() const;
  std::filesystem::path models() const;

  // These throw InvalidMeetingIdError for an id that is empty, "." or "..", or holds "/" or NUL.
  std::filesystem::path meetingDir(std::string_view id) const;
  std::filesystem::path pendingDir(std::string_view id) const;
  std::filesystem::path doneDir(std::string_view id) const;
  std::filesystem::path screenshotsDir(std::string_view id) const;

  bool operator==(const VornPaths&) const = default;
};

}  // namespace vorn
