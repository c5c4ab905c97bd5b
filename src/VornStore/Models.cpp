// Meeting and transcript records: enumerations, shown texts, equality and row mapping.
#include "VornStore/Models.hpp"

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <array>
#include <cmath>
#include <memory>

#include "Database/Row.hpp"
#include "Text/Saturate.hpp"
#include "Text/Text.hpp"
#include "VornStore/RawValueTable.hpp"
#include "VornStore/RowReading.hpp"

namespace vorn {

namespace {

// Both rawValue and meetingStatusFromRaw search this one table, and the status column stores these
// texts. Renaming a text makes meetingStatusFromRaw return none for rows that still hold the old
// one. A case left out of the table is written as the empty text, because rawValueIn returns that.
constexpr detail::RawValueTable<MeetingStatus, 6> kStatusRaw{{
    {MeetingStatus::recording, "recording"},
    {MeetingStatus::transcribing, "transcribing"},
    {MeetingStatus::enhancing, "enhancing"},
    {MeetingStatus::needsEnhance, "needsEnhance"},
    {MeetingStatus::ready, "ready"},
    {MeetingStatus::failed, "failed"},
}};

// Equal bytes settle the common case. Only texts whose bytes differ reach text::canonicallyEqual.
bool sameText(const std::string& a, const std::string& b) { return a == b || text::canonicallyEqual(a, b); }

bool sameText(const std::optional<std::string>& a, const std::optional<std::string>& b) {
  // Two absent values are equal. An absent value never equals a present one, even an empty one.
  if (!a || !b) return !a && !b;
  return sameText(*a, *b);
}

// The lists are compared pair by pair in order, so the same texts in another order are unequal.
bool sameTexts(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!sameText(a[i], b[i])) return false;
  return true;
}

db::Value textValue(const std::optional<std::string>& text) { return text ? db::Value(*text) : db::Value(); }

// A present date goes through storedDateText, which throws UnstorableDateError naming `column`
// when the date does not fit the stored text. An absent date is never checked.
db::Value dateValue(const std::optional<Date>& date, std::string_view column) {
  return date ? db::Value(detail::storedDateText(*date, column)) : db::Value();
}

db::Value integerValue(const std::optional<std::int64_t>& integer) {
  return integer ? db::Value(*integer) : db::Value();
}

// The start in the platform's abbreviated date style and shortened time style of the current locale.
std::string localizedStart(Date date) {
  // The format comes from ICU and may be null. In that case the start is shown as the stored date
  // text instead.
  std::unique_ptr<icu::DateFormat> format(
      icu::DateFormat::createDateTimeInstance(icu::DateFormat::kMedium, icu::DateFormat::kShort, icu::Locale::getDefault()));
  if (!format) return writeDateText(date);
  icu::UnicodeString shown;
  // An ICU date counts milliseconds since the Unix epoch, so 90.5 seconds becomes 90500.0.
  format->format(date.unixSeconds() * 1000.0, shown);
  std::string utf8;
  shown.toUTF8String(utf8);
  return utf8;
}

}  // namespace

// A status missing from kStatusRaw gives the empty text.
std::string_view rawValue(MeetingStatus status) { return detail::rawValueIn(kStatusRaw, status); }

std::optional<MeetingStatus> meetingStatusFromRaw(std::string_view raw) {
  return detail::valueFromRawIn(kStatusRaw, raw);
}

// Every value other than me is written as "them".
std::string_view rawValue(Speaker speaker) { return speaker == Speaker::me ? "me" : "them"; }

std::optional<Speaker> speakerFromRaw(std::string_view raw) {
  // Matching is exact and case-sensitive, so "Me" gives none.
  if (raw == "me") return Speaker::me;
  if (raw == "them") return Speaker::them;
  return std::nullopt;
}

std::string_view label(Speaker speaker) { return speaker == Speaker::me ? "Me" : "Them"; }

Meeting::Meeting(std::string id_, std::string title_, Date createdAt_, std::optional<Date> endedAt_,
                 MeetingStatus status_, std::string userNotes_, std::optional<std::string> enhancedNotes_,
                 std::optional<std::string> errorMessage_)
    : id(std::move(id_)),
      title(std::move(title_)),
      createdAt(createdAt_),
      endedAt(endedAt_),
      status(status_),
      userNotes(std::move(userNotes_)),
      enhancedNotes(std::move(enhancedNotes_)),
      errorMessage(std::move(errorMessage_)) {}

std::string Meeting::displayTitle() const {
  // Only an empty title falls back. A title of spaces is returned as it stands.
  if (!title.empty()) return title;
  return "Meeting " + localizedStart(createdAt);
}

// updateRow skips any column the table lacks, but insertRow writes every pair. RowInserter reuses
// its statement only while the names arrive in the same order, so keep this order stable.
RowImage Meeting::rowImage() const {
  return {
      {"id", db::Value(id)},
      {"title", db::Value(title)},
      {"createdAt", db::Value(detail::storedDateText(createdAt, "createdAt"))},
      {"endedAt", dateValue(endedAt, "endedAt")},
      {"status", db::Value(rawValue(status))},
      {"userNotes", db::Value(userNotes)},
      {"enhancedNotes", textValue(enhancedNotes)},
      {"errorMessage", textValue(errorMessage)},
      {"roomSpeakers", integerValue(roomSpeakers)},
      {"template", textValue(templateName)},
      {"attendees", db::Value(detail::jsonListText(attendees))},
      {"calendarEventId", textValue(calendarEventId)},
  };
}

// Each field is read by column name. The optional readers give none when a column is missing, so
// only the required fields and attendees throw on a row that lacks them.
Meeting Meeting::fromRow(const db::Row& row) {
  Meeting meeting;
  meeting.id = detail::requiredText(row, "id");
  meeting.title = detail::requiredText(row, "title");
  meeting.createdAt = detail::requiredDate(row, "createdAt");
  meeting.endedAt = detail::optionalDate(row, "endedAt");
  meeting.status = detail::requiredEnumeration<MeetingStatus>(row, "status", "MeetingStatus", meetingStatusFromRaw);
  meeting.userNotes = detail::requiredText(row, "userNotes");
  meeting.enhancedNotes = detail::optionalText(row, "enhancedNotes");
  meeting.errorMessage = detail::optionalText(row, "errorMessage");
  meeting.roomSpeakers = detail::optionalInteger(row, "roomSpeakers");
  meeting.templateName = detail::optionalText(row, "template");
  meeting.attendees = detail::requiredTextList(row, "attendees");
  meeting.calendarEventId = detail::optionalText(row, "calendarEventId");
  return meeting;
}

bool operator==(const Meeting& a, const Meeting& b) {
  // Text fields use sameText, so texts with different bytes that are canonically equal still
  // match. Dates, status and numbers must match exactly.
  return sameText(a.id, b.id) && sameText(a.title, b.title) && a.createdAt == b.createdAt && a.endedAt == b.endedAt &&
         a.status == b.status && sameText(a.userNotes, b.userNotes) && sameText(a.enhancedNotes, b.enhancedNotes) &&
         sameText(a.errorMessage, b.errorMessage) && a.roomSpeakers == b.roomSpeakers &&
         sameText(a.templateName, b.templateName) && sameTexts(a.attendees, b.attendees) &&
         sameText(a.calendarEventId, b.calendarEventId);
}

TranscriptLine::TranscriptLine(std::optional<std::int64_t> id_, std::string meetingId_, Speaker speaker_, double start_,
                               double end_, std::string text_, std::optional<std::string> speakerLabel_,
                               std::optional<std::string> speakerSource_)
    : id(id_),
      meetingId(std::move(meetingId_)),
      speaker(speaker_),
      start(start_),
      end(end_),
      text(std::move(text_)),
      speakerLabel(std::move(speakerLabel_)),
      speakerSource(std::move(speakerSource_)) {}

std::string TranscriptLine::displaySpeaker() const {
  // A present label wins even when it is empty.
  if (speakerLabel) return *speakerLabel;
  return std::string(label(speaker));
}

RowImage TranscriptLine::rowImage() const {
  return {
      {"id", integerValue(id)},
      {"meetingId", db::Value(meetingId)},
      {"speaker", db::Value(rawValue(speaker))},
      {"start", db::Value(start)},
      {"end", db::Value(end)},
      {"text", db::Value(text)},
      {"speakerLabel", textValue(speakerLabel)},
      {"speakerSource", textValue(speakerSource)},
  };
}

TranscriptLine TranscriptLine::fromRow(const db::Row& row) {
  TranscriptLine line;
  // The id is optional, so a row with a NULL id reads back as an unsaved line.
  line.id = detail::optionalInteger(row, "id");
  line.meetingId = detail::requiredText(row, "meetingId");
  line.speaker = detail::requiredEnumeration<Speaker>(row, "speaker", "Speaker", speakerFromRaw);
  line.start = detail::requiredDouble(row, "start");
  line.end = detail::requiredDouble(row, "end");
  line.text = detail::requiredText(row, "text");
  line.speakerLabel = detail::optionalText(row, "speakerLabel");
  line.speakerSource = detail::optionalText(row, "speakerSource");
  return line;
}

bool operator==(const TranscriptLine& a, const TranscriptLine& b) {
  // start and end are compared with ==, so a NaN time makes two lines unequal, even when they are
  // otherwise the same.
  return a.id == b.id && sameText(a.meetingId, b.meetingId) && a.speaker == b.speaker && a.start == b.start &&
         a.end == b.end && sameText(a.text, b.text) && sameText(a.speakerLabel, b.speakerLabel) &&
         sameText(a.speakerSource, b.speakerSource);
}

// 3725.9 truncates to 3725, which is at least 3600, so the hours "1:" are followed by "02" and
// "05" to give "1:02:05". 59.99 gives "00:59".
std::string formatTimestamp(double seconds) {
  // NaN and negatives show as 0; times beyond the 64-bit range are capped rather than undefined.
  const std::int64_t whole = text::saturatedInt64(seconds, 0).value_or(0);
  // Written digit by digit: a transcript page formats thousands of these, and printf costs more than the rest.
  std::string out = whole < 3600 ? std::string() : std::to_string(whole / 3600) + ":";
  // This writes exactly two digits, so it needs a value from 0 to 99. Minutes and seconds stay
  // below 60, and hours are never padded.
  const auto twoDigits = [&out](std::int64_t value) {
    out.push_back(static_cast<char>('0' + value / 10));
    out.push_back(static_cast<char>('0' + value % 10));
  };
  twoDigits((whole % 3600) / 60);
  out.push_back(':');
  twoDigits(whole % 60);
  return out;
}

}  // namespace vorn
