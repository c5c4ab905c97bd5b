// The meeting records, their enumerations, and their row mapping.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Database/Value.hpp"
#include "VornStore/DateText.hpp"

namespace vorn::db {
class Row;
}

namespace vorn {

// A record written as (column, value) pairs in field order.
using RowImage = std::vector<std::pair<std::string, db::Value>>;

enum class MeetingStatus { recording, transcribing, enhancing, needsEnhance, ready, failed };

std::string_view rawValue(MeetingStatus status);
std::optional<MeetingStatus> meetingStatusFromRaw(std::string_view raw);

enum class Speaker { me, them };

std::string_view rawValue(Speaker speaker);
std::optional<Speaker> speakerFromRaw(std::string_view raw);
// "Me" or "Them".
std::string_view label(Speaker speaker);

struct Meeting {
  static constexpr std::string_view databaseTableName = "meeting";

  std::string id;
  std::string title;
  Date createdAt;
  std::optional<Date> endedAt;
  MeetingStatus status = MeetingStatus::recording;
  std::string userNotes;
  std::optional<std::string> enhancedNotes;
  std::optional<std::string> errorMessage;
  std::optional<std::int64_t> roomSpeakers;
  std::optional<std::string> templateName;  // column "template"
  std::vector<std::string> attendees;
  std::optional<std::string> calendarEventId;

  Meeting() = default;
  // Leaves roomSpeakers, template and calendarEventId absent and attendees empty.
  Meeting(std::string id, std::string title, Date createdAt, std::optional<Date> endedAt, MeetingStatus status,
          std::string userNotes, std::optional<std::string> enhancedNotes = std::nullopt,
          std::optional<std::string> errorMessage = std::nullopt);

  // The title, or "Meeting " and the start in the user's locale when the title is empty.
  std::string displayTitle() const;

  // Throws UnstorableDateError for a createdAt or endedAt that the stored date text cannot hold.
  RowImage rowImage() const;
  static Meeting fromRow(const db::Row& row);

  friend bool operator==(const Meeting& a, const Meeting& b);
};

struct TranscriptLine {
  static constexpr std::string_view databaseTableName = "transcriptLine";

  std::optional<std::int64_t> id;
  std::string meetingId;
  Speaker speaker = Speaker::me;
  double start = 0;
  double end = 0;
  std::string text;
  std::optional<std::string> speakerLabel;
  std::optional<std::string> speakerSource;

  TranscriptLine() = default;
  TranscriptLine(std::optional<std::int64_t> id, std::string meetingId, Speaker speaker, double start, double end,
                 std::string text, std::optional<std::string> speakerLabel = std::nullopt,
                 std::optional<std::string> speakerSource = std::nullopt);

  // The label whenever present, even empty; else "Me" or "Them".
  std::string displaySpeaker() const;
  // Takes the row id that SQLite gave the inserted row.
  void didInsert(std::int64_t rowID) { id = rowID; }
  // Returns `lines` with the speaker names that a person gave in `old` carried over (see SpeakerSource.hpp).
  static std::vector<TranscriptLine> keepingHumanNames(const std::vector<TranscriptLine>& old,
                                                      std::vector<TranscriptLine> lines);

  RowImage rowImage() const;
  static TranscriptLine fromRow(const db::Row& row);

  friend bool operator==(const TranscriptLine& a, const TranscriptLine& b);
};

// Seconds as "mm:ss" under an hour, else "h:mm:ss"; truncated, negatives as 0.
std::string formatTimestamp(double seconds);

}  // namespace vorn
