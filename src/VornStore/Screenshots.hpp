// Screenshot files of a meeting, named by their time, and the timeline that merges them with the transcript.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "VornStore/Models.hpp"

namespace vorn {

// One screenshot file; its time lives only in its name: "shot_", milliseconds (at least ten digits), ".png".
class MeetingScreenshot {
 public:
  static constexpr std::string_view fileExtension = "png";

  MeetingScreenshot(std::filesystem::path url, double offset) : url_(std::move(url)), offset_(offset) {}

  // Reads the time from a file name; none when the name does not follow the naming rule.
  static std::optional<MeetingScreenshot> fromURL(const std::filesystem::path& url);

  // Returns the file name for an offset in seconds. Negative and NaN offsets count as 0, and a count of
  // milliseconds beyond the 64-bit range is capped at its largest value.
  static std::string fileName(double offset);
  // Returns the folder's screenshots in ascending offset; a folder that cannot be read has none.
  static std::vector<MeetingScreenshot> list(const std::filesystem::path& folder);
  // Returns the first location, from the offset's millisecond on, where nothing exists yet. Creates nothing.
  // At the largest millisecond count there is no next name, so that location is returned even when taken.
  static std::filesystem::path newURL(const std::filesystem::path& folder, double offset);

  const std::filesystem::path& url() const { return url_; }
  // Seconds from the start of the meeting.
  double offset() const { return offset_; }

  friend bool operator==(const MeetingScreenshot& a, const MeetingScreenshot& b);

 private:
  std::filesystem::path url_;
  double offset_;
};

// One element of a meeting's timeline: a transcript line or a screenshot.
struct TranscriptItem {
  std::variant<TranscriptLine, MeetingScreenshot> payload;

  // Interleaves the screenshots, in their order, before the first line that starts after each of them.
  static std::vector<TranscriptItem> merge(const std::vector<TranscriptLine>& lines,
                                           const std::vector<MeetingScreenshot>& screenshots);

  // Seconds: the line's start or the screenshot's offset.
  double time() const;
  // "line-<id or 0>-<start>" or "shot-<file name>".
  std::string id() const;

  friend bool operator==(const TranscriptItem&, const TranscriptItem&) = default;
};

}  // namespace vorn
