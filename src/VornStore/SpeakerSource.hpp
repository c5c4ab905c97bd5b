// Where a speaker's name came from: the stored source values, and their descriptions for the user.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vorn {

// Source values are compared exactly, case included. Only "typed" and "calendar" mark a name that a person
// gave; TranscriptLine::keepingHumanNames carries those names, and only those, to a new transcript.
struct SpeakerSource {
  SpeakerSource() = delete;

  static constexpr std::string_view calendar = "calendar";
  static constexpr std::string_view typed = "typed";

  // Maps an app identifier to the app's name, when known.
  using AppNameLookup = std::function<std::optional<std::string>(std::string_view appID)>;

  // "app:" followed by the identifier unchanged.
  static std::string app(std::string_view appID);
  // The text after a leading "app:", possibly empty; none for any other source. The prefix must end at a
  // character boundary: a combining mark right after the colon makes it no prefix.
  static std::optional<std::string> appID(const std::optional<std::string>& source);
  // Whether the source is "typed" or "calendar".
  static bool isHuman(const std::optional<std::string>& source);
  // "Name from the calendar", "Name typed by you", "Name from " and the app's name; none otherwise.
  static std::optional<std::string> describe(const std::optional<std::string>& source, const AppNameLookup& appName);
};

}  // namespace vorn
