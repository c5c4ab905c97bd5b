// Source values of speaker names and their descriptions.
#include "VornStore/SpeakerSource.hpp"

#include "Text/Text.hpp"

namespace vorn {

namespace {

constexpr std::string_view kAppPrefix = "app:";
constexpr std::string_view kDescribedPrefix = "Name from ";
constexpr std::string_view kUnknownApp = "the meeting app";

// Whether the colon that ends the prefix is a character of its own, not the base of a longer one.
bool prefixEndsAtCharacterBoundary(std::string_view source) {
  const std::string_view rest = source.substr(kAppPrefix.size());
  // In ASCII only CR LF joins two characters, so an ASCII character after the colon always starts a new one.
  if (rest.empty() || static_cast<unsigned char>(rest.front()) < 0x80) return true;
  const std::string repaired = text::repairUtf8(source);
  const std::vector<std::string_view> characters = text::graphemes(repaired);
  return characters.size() > 3 && characters[3] == ":";
}

}  // namespace

std::string SpeakerSource::app(std::string_view appID) { return std::string(kAppPrefix) + std::string(appID); }

std::optional<std::string> SpeakerSource::appID(const std::optional<std::string>& source) {
  if (!source || !source->starts_with(kAppPrefix) || !prefixEndsAtCharacterBoundary(*source)) return std::nullopt;
  return source->substr(kAppPrefix.size());
}

bool SpeakerSource::isHuman(const std::optional<std::string>& source) {
  return source && (*source == typed || *source == calendar);
}

std::optional<std::string> SpeakerSource::describe(const std::optional<std::string>& source,
                                                   const AppNameLookup& appName) {
  if (!source) return std::nullopt;
  if (*source == calendar) return "Name from the calendar";
  if (*source == typed) return "Name typed by you";
  if (std::optional<std::string> id = appID(source)) {
    const std::optional<std::string> name = appName(*id);
    return std::string(kDescribedPrefix) + (name ? *name : std::string(kUnknownApp));
  }
  return std::nullopt;
}

}  // namespace vorn
