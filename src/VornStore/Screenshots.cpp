// Screenshot file names, reading them back, listing and naming a folder's screenshots, and the timeline.
#include "VornStore/Screenshots.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>
#include <utility>

namespace vorn {

namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kLargestMilliseconds = std::numeric_limits<std::int64_t>::max();
// 2^63, the first double beyond the 64-bit range.
constexpr double kBeyondInt64 = 9223372036854775808.0;

std::int64_t millisecondsOf(double offset) {
  const double seconds = offset >= 0 ? offset : 0;
  const double rounded = std::round(seconds * 1000);
  // Infinity and offsets of about 9.2e15 seconds or more have no 64-bit count: cap them.
  if (rounded >= kBeyondInt64) return kLargestMilliseconds;
  return static_cast<std::int64_t>(rounded);
}

std::string nameForMilliseconds(std::int64_t milliseconds) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, milliseconds).ptr;
  const auto count = static_cast<std::size_t>(end - digits);
  std::string name = "shot_";
  if (count < 10) name.append(10 - count, '0');
  name.append(digits, count);
  name += '.';
  name += MeetingScreenshot::fileExtension;
  return name;
}

// A decimal integer with at most one sign, within the 64-bit range.
std::optional<std::int64_t> parseMilliseconds(std::string_view text) {
  std::string_view digits = text;
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
  if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  // from_chars takes a minus sign but no plus sign.
  const std::string_view number = text.front() == '+' ? digits : text;
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  if (error != std::errc() || end != number.data() + number.size()) return std::nullopt;
  return value;
}

std::vector<std::string_view> nonEmptyPieces(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  while (!text.empty()) {
    const std::size_t cut = text.find(separator);
    const std::string_view piece = text.substr(0, cut);
    if (!piece.empty()) pieces.push_back(piece);
    if (cut == std::string_view::npos) break;
    text.remove_prefix(cut + 1);
  }
  return pieces;
}

// Writes a double as its shortest round-trip text, always with a fraction or an exponent.
std::string secondsText(double seconds) {
  char buffer[64];
  const double magnitude = std::fabs(seconds);
  // Without an exponent from 0.001 up to 10^15 (100000 as "100000.0"); outside that the shortest text may
  // take one ("1e-07"), which reads back just as well.
  const bool plain = std::isfinite(seconds) && (magnitude == 0 || (magnitude >= 1e-3 && magnitude < 1e15));
  const auto end = plain ? std::to_chars(buffer, buffer + sizeof buffer, seconds, std::chars_format::fixed).ptr
                         : std::to_chars(buffer, buffer + sizeof buffer, seconds).ptr;
  std::string text(buffer, end);
  if (text.find_first_of(".e") == std::string::npos && text.find("inf") == std::string::npos &&
      text.find("nan") == std::string::npos)
    text += ".0";
  return text;
}

}  // namespace

std::optional<MeetingScreenshot> MeetingScreenshot::fromURL(const fs::path& url) {
  const std::string name = url.filename().string();
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || std::string_view(name).substr(dot + 1) != fileExtension) return std::nullopt;
  const std::vector<std::string_view> pieces = nonEmptyPieces(std::string_view(name).substr(0, dot), '_');
  if (pieces.size() != 2 || pieces[0] != "shot") return std::nullopt;
  const std::optional<std::int64_t> milliseconds = parseMilliseconds(pieces[1]);
  if (!milliseconds) return std::nullopt;
  return MeetingScreenshot(url, static_cast<double>(*milliseconds) / 1000);
}

std::string MeetingScreenshot::fileName(double offset) { return nameForMilliseconds(millisecondsOf(offset)); }

std::vector<MeetingScreenshot> MeetingScreenshot::list(const fs::path& folder) {
  std::vector<MeetingScreenshot> screenshots;
  std::error_code error;
  for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
    if (std::optional<MeetingScreenshot> screenshot = fromURL(entry->path()))
      screenshots.push_back(std::move(*screenshot));
  }
  // A folder that fails to be read, at the start or halfway, lists as empty.
  if (error) return {};
  std::stable_sort(screenshots.begin(), screenshots.end(),
                   [](const MeetingScreenshot& a, const MeetingScreenshot& b) { return a.offset() < b.offset(); });
  return screenshots;
}

fs::path MeetingScreenshot::newURL(const fs::path& folder, double offset) {
  for (std::int64_t milliseconds = millisecondsOf(offset);; ++milliseconds) {
    fs::path candidate = folder / nameForMilliseconds(milliseconds);
    // exists() follows symbolic links, so a dangling link counts as free.
    std::error_code error;
    if (!fs::exists(candidate, error) || milliseconds == kLargestMilliseconds) return candidate;
  }
}

bool operator==(const MeetingScreenshot& a, const MeetingScreenshot& b) {
  return a.url_.native() == b.url_.native() && a.offset_ == b.offset_;
}

std::vector<TranscriptItem> TranscriptItem::merge(const std::vector<TranscriptLine>& lines,
                                                  const std::vector<MeetingScreenshot>& screenshots) {
  std::vector<TranscriptItem> items;
  items.reserve(lines.size() + screenshots.size());
  auto next = screenshots.begin();
  for (const TranscriptLine& line : lines) {
    for (; next != screenshots.end() && next->offset() < line.start; ++next) items.push_back({*next});
    items.push_back({line});
  }
  for (; next != screenshots.end(); ++next) items.push_back({*next});
  return items;
}

double TranscriptItem::time() const {
  if (const auto* line = std::get_if<TranscriptLine>(&payload)) return line->start;
  return std::get<MeetingScreenshot>(payload).offset();
}

std::string TranscriptItem::id() const {
  if (const auto* line = std::get_if<TranscriptLine>(&payload))
    return "line-" + std::to_string(line->id.value_or(0)) + "-" + secondsText(line->start);
  return "shot-" + std::get<MeetingScreenshot>(payload).url().filename().string();
}

}  // namespace vorn
