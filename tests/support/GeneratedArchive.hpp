// A large, reproducible meeting database for benchmarks: many meetings, long transcripts, a skewed vocabulary.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace vorn::testing {

// Appears in almost every transcript line and in every meeting's notes.
inline constexpr std::string_view kGeneratedCommonWord = "update";
// Begins about half of the transcript lines and never appears in the notes.
inline constexpr std::string_view kGeneratedSpokenWord = "yeah";
// Appears in one transcript line of one meeting out of every hundred, and nowhere else.
inline constexpr std::string_view kGeneratedRareWord = "zeppelin";

// The id of the generated meeting with this index ("Meeting-000042"); ids hold capitals on purpose.
std::string generatedMeetingId(int index);

// Creates a database file at `path` holding `meetings` meetings of `linesPerMeeting` transcript lines each, one
// hour apart and newest last, with words drawn from a small vocabulary by `seed`. Writes in one transaction.
void generateArchive(const std::filesystem::path& path, int meetings, int linesPerMeeting, std::uint32_t seed);

}  // namespace vorn::testing
