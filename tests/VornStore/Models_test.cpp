// Tests of the meeting records: shown texts, raw values, equality and the row images they write.
#include "VornStore/Models.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "Database/DatabaseError.hpp"
#include "Fixtures.hpp"
#include "TestSupport.hpp"

namespace vorn {
namespace {

using testing::dateFromText;
using testing::insertLine;
using testing::insertMeeting;
using testing::makeMeeting;
using testing::migratedInMemory;

// Below one hour the text is mm:ss, and from 3600 seconds it is h:mm:ss with unpadded hours;
// fractions are cut off, so 59.99 gives 00:59, and 3725 is 1 hour, 2 minutes and 5 seconds.
TEST(Models, formatsTimestamps) {
  struct Case {
    double seconds;
    const char* expected;
  };
  // Negative values, negative zero, NaN and negative infinity all show as 00:00; 1e10 seconds is
  // 2777777 hours with 2800 seconds left, which is 46:40.
  const Case cases[] = {
      {0, "00:00"},          {0.99, "00:00"},       {59.99, "00:59"},      {61, "01:01"},
      {599, "09:59"},        {3599.9, "59:59"},     {3600, "1:00:00"},     {3725, "1:02:05"},
      {36000, "10:00:00"},   {360000, "100:00:00"}, {-0.5, "00:00"},       {-1, "00:00"},
      {-7200.5, "00:00"},    {-0.0, "00:00"},       {1e10, "2777777:46:40"},
      {3600.0 * 3e9, "3000000000:00:00"},  // more hours than a 32-bit int holds
      {std::nan(""), "00:00"},
      {-std::numeric_limits<double>::infinity(), "00:00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds);
    EXPECT_EQ(formatTimestamp(c.seconds), c.expected);
  }
  // Beyond any transcript time: some clock text, and no crash.
  for (double huge : {std::numeric_limits<double>::infinity(), 1e300, 9.3e18}) {
    SCOPED_TRACE(huge);
    EXPECT_NE(formatTimestamp(huge).find(':'), std::string::npos);
  }
}

TEST(Models, showsTheSpeakerLabelWheneverPresent) {
  struct Case {
    Speaker speaker;
    std::optional<std::string> label;
    const char* expected;
  };
  const Case cases[] = {
      {Speaker::them, "", ""},       {Speaker::them, std::nullopt, "Them"}, {Speaker::me, std::nullopt, "Me"},
      {Speaker::me, "Ana", "Ana"},   {Speaker::them, " ", " "},
  };
  for (const Case& c : cases) {
    // A present label is shown as it is, even when empty or blank; only a missing one falls back
    // to Me or Them.
    const TranscriptLine line(std::nullopt, "m1", c.speaker, 0, 1, "hi", c.label);
    EXPECT_EQ(line.displaySpeaker(), c.expected);
  }
  EXPECT_EQ(label(Speaker::me), "Me");
  EXPECT_EQ(label(Speaker::them), "Them");
}

TEST(Models, showsTheTitleOrTheStart) {
  // A title of one space counts as a title and is shown; only the empty title below falls back.
  Meeting meeting = makeMeeting("m1", " ", "2024-03-05 14:07:09.000");
  EXPECT_EQ(meeting.displayTitle(), " ");
  meeting.title = "Standup";
  EXPECT_EQ(meeting.displayTitle(), "Standup");
  meeting.title = "";
  const std::string shown = meeting.displayTitle();
  // rfind from position 0 checks that the shown text starts with "Meeting " and that more text
  // follows.
  EXPECT_EQ(shown.rfind("Meeting ", 0), 0u) << shown;
  EXPECT_GT(shown.size(), std::string("Meeting ").size()) << shown;
}

TEST(Models, mapsRawValuesExactly) {
  struct StatusCase {
    const char* raw;
    std::optional<MeetingStatus> expected;
  };
  const StatusCase statuses[] = {
      {"recording", MeetingStatus::recording}, {"transcribing", MeetingStatus::transcribing},
      {"enhancing", MeetingStatus::enhancing}, {"needsEnhance", MeetingStatus::needsEnhance},
      {"ready", MeetingStatus::ready},         {"failed", MeetingStatus::failed},
      {"needsenhance", std::nullopt},          {"Ready", std::nullopt},
      {" ready", std::nullopt},                {"ready ", std::nullopt},
      {"", std::nullopt},                      {"readyy", std::nullopt},
  };
  // Raw texts must match exactly: no case folding and no trimming, and the round trip through
  // rawValue must give the same text back.
  for (const StatusCase& c : statuses) {
    SCOPED_TRACE(c.raw);
    EXPECT_EQ(meetingStatusFromRaw(c.raw), c.expected);
    if (c.expected) {
      EXPECT_EQ(rawValue(*c.expected), c.raw);
    }
  }
  // A view of length 6 that ends in a NUL byte is rejected, so the whole view is compared, not
  // just its text up to the NUL.
  EXPECT_EQ(meetingStatusFromRaw(std::string_view("ready\0", 6)), std::nullopt);

  struct SpeakerCase {
    const char* raw;
    std::optional<Speaker> expected;
  };
  const SpeakerCase speakers[] = {
      {"me", Speaker::me}, {"them", Speaker::them}, {"Me", std::nullopt}, {"THEM", std::nullopt},
      {"them ", std::nullopt}, {"", std::nullopt},
  };
  for (const SpeakerCase& c : speakers) {
    SCOPED_TRACE(c.raw);
    EXPECT_EQ(speakerFromRaw(c.raw), c.expected);
    if (c.expected) {
      EXPECT_EQ(rawValue(*c.expected), c.raw);
    }
  }
}

TEST(Models, tablesAreNamedAfterTheRecords) {
  EXPECT_EQ(Meeting::databaseTableName, "meeting");
  EXPECT_EQ(TranscriptLine::databaseTableName, "transcriptLine");
}

// Sets every optional field and uses precomposed non-ASCII in the title and an attendee, so other
// tests can swap in decomposed forms.
Meeting fullMeeting() {
  Meeting meeting = makeMeeting("m1", "Caf\u00e9", "2024-03-05 14:07:09.123", MeetingStatus::needsEnhance);
  meeting.endedAt = dateFromText("2024-03-05 15:00:00.000");
  meeting.userNotes = "notes";
  meeting.enhancedNotes = "better notes";
  meeting.errorMessage = "oops";
  meeting.roomSpeakers = 3;
  meeting.templateName = "standup";
  meeting.attendees = {"Zo\u00eb", "Bob"};
  meeting.calendarEventId = "event-1";
  return meeting;
}

// The title and the attendees written in decomposed form must still compare equal to the
// precomposed meeting.
TEST(Models, meetingsAreEqualUnderCanonicalEquivalence) {
  const Meeting precomposed = fullMeeting();
  Meeting decomposed = precomposed;
  decomposed.title = "Cafe\u0301";
  decomposed.attendees = {"Zoe\u0308", "Bob"};
  EXPECT_EQ(precomposed, decomposed);

  using Change = std::function<void(Meeting&)>;
  // Each change makes exactly one field differ; the attendees must match in order and in length,
  // and an empty error message is not the same as "oops".
  const std::vector<std::pair<const char*, Change>> changes = {
      {"id", [](Meeting& m) { m.id = "m2"; }},
      {"title", [](Meeting& m) { m.title = "Cafe"; }},
      {"createdAt", [](Meeting& m) { m.createdAt.sinceReferenceDate += 0.001; }},
      {"endedAt", [](Meeting& m) { m.endedAt.reset(); }},
      {"status", [](Meeting& m) { m.status = MeetingStatus::ready; }},
      {"userNotes", [](Meeting& m) { m.userNotes = "Notes"; }},
      {"enhancedNotes", [](Meeting& m) { m.enhancedNotes.reset(); }},
      {"errorMessage", [](Meeting& m) { m.errorMessage = ""; }},
      {"roomSpeakers", [](Meeting& m) { m.roomSpeakers = 4; }},
      {"template", [](Meeting& m) { m.templateName.reset(); }},
      {"attendees order", [](Meeting& m) { m.attendees = {"Bob", "Zo\u00eb"}; }},
      {"attendees length", [](Meeting& m) { m.attendees.push_back(""); }},
      {"calendarEventId", [](Meeting& m) { m.calendarEventId = "event-2"; }},
  };
  for (const auto& [name, change] : changes) {
    SCOPED_TRACE(name);
    Meeting changed = precomposed;
    change(changed);
    // Inequality is checked in both directions, so the comparison is symmetric for each field.
    EXPECT_FALSE(changed == precomposed);
    EXPECT_FALSE(precomposed == changed);
  }
}

// Ill-formed bytes have no canonical form, so titles that differ only in one such byte compare
// unequal.
TEST(Models, illFormedTextsAreEqualOnlyByteForByte) {
  Meeting a = makeMeeting("m", "a\xff", "2026-11-13 13:05:00.000");
  Meeting b = a;
  EXPECT_EQ(a, b);
  b.title = "a\xfe";
  EXPECT_NE(a, b);
}

// A NaN creation time makes a meeting unequal even to itself, as with floating-point comparison.
TEST(Models, meetingsWithANaNStartAreNotEqual) {
  Meeting meeting = fullMeeting();
  meeting.createdAt.sinceReferenceDate = std::nan("");
  EXPECT_FALSE(meeting == meeting);
}

TEST(Models, linesAreEqualFieldByField) {
  // The text compares under canonical equivalence, and an end of -0.0 equals 0.0.
  const TranscriptLine line(7, "m1", Speaker::them, 1.5, 0.0, "re\u0301sume\u0301", "Ana", "human");
  TranscriptLine same = line;
  same.text = "r\u00e9sum\u00e9";
  same.end = -0.0;
  EXPECT_EQ(line, same);

  using Change = std::function<void(TranscriptLine&)>;
  const std::vector<std::pair<const char*, Change>> changes = {
      {"id", [](TranscriptLine& l) { l.id.reset(); }},
      {"meetingId", [](TranscriptLine& l) { l.meetingId = "M1"; }},
      {"speaker", [](TranscriptLine& l) { l.speaker = Speaker::me; }},
      {"start", [](TranscriptLine& l) { l.start = 1.25; }},
      {"end", [](TranscriptLine& l) { l.end = 2; }},
      {"text", [](TranscriptLine& l) { l.text = "resume"; }},
      {"speakerLabel", [](TranscriptLine& l) { l.speakerLabel = ""; }},
      {"speakerSource", [](TranscriptLine& l) { l.speakerSource.reset(); }},
  };
  for (const auto& [name, change] : changes) {
    SCOPED_TRACE(name);
    TranscriptLine changed = line;
    change(changed);
    EXPECT_FALSE(changed == line);
  }

  // A NaN start makes two copies of the same line unequal.
  TranscriptLine nan = line;
  nan.start = std::nan("");
  const TranscriptLine otherNan = nan;
  EXPECT_FALSE(nan == otherNan);
}

// The six-argument constructor leaves the later optional fields unset; its row image still names
// all twelve columns, with NULLs and '[]' for attendees.
TEST(Models, theShortInitializerWritesEveryColumn) {
  const Meeting meeting("m1", "Title", dateFromText("2024-03-05 14:07:09.123"), std::nullopt, MeetingStatus::recording,
                        "typed");
  const RowImage expected = {
      {"id", db::Value("m1")},
      {"title", db::Value("Title")},
      {"createdAt", db::Value("2024-03-05 14:07:09.123")},
      {"endedAt", db::Value()},
      {"status", db::Value("recording")},
      {"userNotes", db::Value("typed")},
      {"enhancedNotes", db::Value()},
      {"errorMessage", db::Value()},
      {"roomSpeakers", db::Value()},
      {"template", db::Value()},
      {"attendees", db::Value("[]")},
      {"calendarEventId", db::Value()},
  };
  EXPECT_EQ(meeting.rowImage(), expected);
}

// Row images keep column order; the creation time is text with milliseconds, roomSpeakers is an
// integer, and attendees is a JSON array text of the names in order.
TEST(Models, aFullMeetingWritesEveryFieldInOrder) {
  const RowImage expected = {
      {"id", db::Value("m1")},
      {"title", db::Value("Caf\u00e9")},
      {"createdAt", db::Value("2024-03-05 14:07:09.123")},
      {"endedAt", db::Value("2024-03-05 15:00:00.000")},
      {"status", db::Value("needsEnhance")},
      {"userNotes", db::Value("notes")},
      {"enhancedNotes", db::Value("better notes")},
      {"errorMessage", db::Value("oops")},
      {"roomSpeakers", db::Value(3)},
      {"template", db::Value("standup")},
      {"attendees", db::Value("[\"Zo\u00eb\",\"Bob\"]")},
      {"calendarEventId", db::Value("event-1")},
  };
  EXPECT_EQ(fullMeeting().rowImage(), expected);

  // A line not yet stored writes NULL as its id.
  const TranscriptLine line(std::nullopt, "m1", Speaker::them, 1.5, 2.0, "hi", std::nullopt, "human");
  const RowImage expectedLine = {
      {"id", db::Value()},        {"meetingId", db::Value("m1")}, {"speaker", db::Value("them")},
      {"start", db::Value(1.5)},  {"end", db::Value(2.0)},        {"text", db::Value("hi")},
      {"speakerLabel", db::Value()}, {"speakerSource", db::Value("human")},
  };
  EXPECT_EQ(line.rowImage(), expectedLine);
}

TEST(Models, writingAShortMeetingOverAStoredOneClearsItsColumns) {
  db::DatabaseQueue queue = migratedInMemory();
  queue.write([](db::Connection& connection) {
    insertMeeting(connection, fullMeeting());
    const Meeting replacement("m1", "Renamed", dateFromText("2024-03-05 14:07:09.123"), std::nullopt,
                              MeetingStatus::ready, "");
    // Updating the stored full meeting by id with the short meeting's row image must overwrite
    // every column, including those the short meeting leaves unset.
    testing::updateRow(connection, Meeting::databaseTableName, replacement.rowImage(), "id");
    EXPECT_EQ(connection.fetchOne<Meeting>("SELECT * FROM meeting"), replacement);
    EXPECT_EQ(connection.fetchInteger("SELECT count(*) FROM meeting WHERE \"template\" IS NULL AND "
                                      "roomSpeakers IS NULL AND calendarEventId IS NULL AND attendees = '[]'"),
              1);
  });
}

// insertLine returns the line with its new id filled in; in a fresh table the two inserts get 1
// and 2.
TEST(Models, aLineTakesItsRowIdOnInsert) {
  db::DatabaseQueue queue = migratedInMemory();
  queue.write([](db::Connection& connection) {
    insertMeeting(connection, fullMeeting());
    const TranscriptLine first = insertLine(connection, TranscriptLine(std::nullopt, "m1", Speaker::me, 0, 1, "a"));
    const TranscriptLine second = insertLine(connection, TranscriptLine(std::nullopt, "m1", Speaker::me, 1, 2, "b"));
    EXPECT_EQ(first.id, 1);
    EXPECT_EQ(second.id, 2);
    EXPECT_EQ(connection.fetchAll<TranscriptLine>("SELECT * FROM transcriptLine ORDER BY id"),
              (std::vector<TranscriptLine>{first, second}));
  });
}

TEST(Models, aLineWithANaNStartCannotBeInserted) {
  db::DatabaseQueue queue = migratedInMemory();
  queue.write([](db::Connection& connection) {
    insertMeeting(connection, fullMeeting());
    // SQLite stores a NaN bound as a double as NULL, so the NOT NULL constraint on start rejects
    // the insert and the error quotes the full statement.
    EXPECT_THROW_MSG(insertLine(connection, TranscriptLine(std::nullopt, "m1", Speaker::me, std::nan(""), 1, "a")),
                     db::DatabaseError,
                     "SQLite error 19: NOT NULL constraint failed: transcriptLine.start - while executing "
                     "`INSERT INTO \"transcriptLine\" (\"id\", \"meetingId\", \"speaker\", \"start\", \"end\", "
                     "\"text\", \"speakerLabel\", \"speakerSource\") VALUES (?, ?, ?, ?, ?, ?, ?, ?)`");
  });
}

}  // namespace
}  // namespace vorn
