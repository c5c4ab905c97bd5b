// The library's lookups: one meeting by id, pages of meetings in a time window, pages of a transcript.
#include "VornMCP/MeetingLibrary.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Fixtures.hpp"
#include "MeetingDatabaseFile.hpp"

namespace vorn {
namespace {

using testing::idsOf;
using testing::makeMeeting;
using testing::MeetingDatabaseFile;

// Six ids are stored, and three of them differ only in ASCII case. Each case names the id that
// should come back, or nullopt for no match. The cases show that the lookup folds only ASCII
// letters, leaves bytes above ASCII as they are, neither trims nor matches a prefix, and prefers
// the exact id over one that is equal only when case is ignored.
TEST(MeetingLibraryLookup, findsAnIdIgnoringTheCaseOfAsciiLettersOnly) {
  MeetingDatabaseFile file;
  // Two ids hold bytes outside ASCII, so any case folding applied beyond ASCII letters would show
  // up as an unexpected match or miss.
  for (const char* id : {"abc", "\xC3\xA4-room", "caf\xC3\xA9", "Mixed", "mixed", "MIXED"}) {
    // Each title is derived from its id, so the check below can tell which of the case-variant
    // rows was actually returned.
    file.add(makeMeeting(id, std::string("title of ") + id, "2026-03-02 09:00:00.000"));
  }
  auto library = MeetingLibrary::openReadOnly(file.path());
  const struct {
    const char* asked;
    std::optional<std::string> found;
  } cases[] = {
      {"abc", "abc"},
      {"ABC", "abc"},
      {"aBc", "abc"},
      {"\xC3\xA4-room", "\xC3\xA4-room"},
      {"\xC3\x84-room", std::nullopt},  // Ä against ä
      {"CAF\xC3\xA9", "caf\xC3\xA9"},
      {"cafe\xCC\x81", std::nullopt},  // decomposed é: no normalisation
      {"Mixed", "Mixed"},               // among ids equal ignoring case, the exact one wins
      {"mixed", "mixed"},
      {"MIXED", "MIXED"},
      {"abc ", std::nullopt},
      {"ab", std::nullopt},
      {"", std::nullopt},
      {"nothing", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.asked);
    // The returned row must carry both the expected id and the matching title; checking the title
    // as well rules out a row whose id text merely compares equal.
    const std::optional<Meeting> meeting = library->meeting(c.asked);
    ASSERT_EQ(meeting.has_value(), c.found.has_value());
    if (meeting) {
      EXPECT_EQ(meeting->id, *c.found);
      EXPECT_EQ(meeting->title, "title of " + *c.found);
    }
  }
}

// Every optional field gets a value that differs from its default, so a column that is not read
// back makes the whole-row comparison fail.
TEST(MeetingLibraryLookup, readsEveryFieldOfTheStoredRow) {
  Meeting stored = makeMeeting("full", "Planning", "2026-03-02 09:00:00.000", MeetingStatus::needsEnhance);
  // The end time has a millisecond part (.250), so precision lost in the round trip would change
  // the row.
  stored.endedAt = testing::dateFromText("2026-03-02 09:45:30.250");
  stored.userNotes = "typed notes";
  stored.enhancedNotes = "enhanced notes";
  stored.errorMessage = "an error";
  stored.roomSpeakers = 3;
  stored.templateName = "one-on-one";
  // One attendee contains a slash and another contains bytes outside ASCII, so both must survive
  // however the list is stored.
  stored.attendees = {"Ana", "B/C", "Zo\xC3\xAB"};
  stored.calendarEventId = "event-7";
  MeetingDatabaseFile file;
  file.add(stored);
  // Asking for "FULL" also sends the full-row read through the case-folding path.
  EXPECT_EQ(MeetingLibrary::openReadOnly(file.path())->meeting("FULL"), stored);
}

class MeetingLibraryList : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const auto& [id, createdAt] : kMeetings) file_.add(makeMeeting(id, id, createdAt));
    library_ = MeetingLibrary::openReadOnly(file_.path());
  }

  // Meetings start on consecutive days at 09:00, m1 first, but they are inserted out of that
  // order, so newest-first results must come from sorting on the start time rather than from
  // insertion order.
  static constexpr std::pair<const char*, const char*> kMeetings[] = {
      {"m2", "2026-03-02 09:00:00.000"}, {"m4", "2026-03-04 09:00:00.000"}, {"m1", "2026-03-01 09:00:00.000"},
      {"m5", "2026-03-05 09:00:00.000"}, {"m3", "2026-03-03 09:00:00.000"},
  };

  MeetingDatabaseFile file_;
  std::unique_ptr<MeetingLibrary> library_;
};

// The total counts every meeting inside the since/until window, whatever the limit and offset. For
// example, the window from 03-02 00:00 to 03-04 23:59 holds m4, m3 and m2, newest first, so limit
// 1 with offset 1 gives m3 with a total of 3. A reversed window, or one before every meeting,
// gives an empty page and a total of 0 rather than an error.
TEST_F(MeetingLibraryList, pagesNewestFirstWithTheTotalOfTheFilter) {
  const std::optional<Date> none;
  const auto at = [](const char* text) { return std::optional<Date>(testing::dateFromText(text)); };
  const struct {
    const char* name;
    std::int64_t limit, offset;
    std::optional<Date> since, until;
    std::vector<std::string> ids;
    std::int64_t total;
  } cases[] = {
      {"everything", 10, 0, none, none, {"m5", "m4", "m3", "m2", "m1"}, 5},
      {"limit", 2, 0, none, none, {"m5", "m4"}, 5},
      {"second page", 2, 2, none, none, {"m3", "m2"}, 5},
      {"last short page", 2, 4, none, none, {"m1"}, 5},
      {"offset at the end", 10, 5, none, none, {}, 5},
      {"offset past the end", 10, 9, none, none, {}, 5},
      {"bounds equal to start times are included", 10, 0, at("2026-03-02 09:00:00.000"),
       at("2026-03-04 09:00:00.000"), {"m4", "m3", "m2"}, 3},
      {"a millisecond later excludes", 10, 0, at("2026-03-02 09:00:00.001"), at("2026-03-04 08:59:59.999"),
       {"m3"}, 1},
      {"since only", 10, 0, at("2026-03-04 09:00:00.000"), none, {"m5", "m4"}, 2},
      {"until only", 10, 0, none, at("2026-03-01 09:00:00.000"), {"m1"}, 1},
      {"page inside the window", 1, 1, at("2026-03-02 00:00:00.000"), at("2026-03-04 23:59:59.999"), {"m3"}, 3},
      {"offset past the window", 5, 3, at("2026-03-02 00:00:00.000"), at("2026-03-04 23:59:59.999"), {}, 3},
      {"since after until", 10, 0, at("2026-03-04 09:00:00.000"), at("2026-03-02 09:00:00.000"), {}, 0},
      {"window before every meeting", 10, 0, at("2025-01-01 00:00:00.000"), at("2025-12-31 00:00:00.000"), {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // list takes the limit before the offset, while transcript below takes the offset before the
    // limit.
    const MeetingLibrary::MeetingPage page = library_->list(c.limit, c.offset, c.since, c.until);
    EXPECT_EQ(idsOf(page.meetings), c.ids);
    EXPECT_EQ(page.total, c.total);
  }
}

// With no rows at all, the page is empty and its total is zero instead of a failure.
TEST(MeetingLibraryEmptyDatabase, listGivesAnEmptyPage) {
  MeetingDatabaseFile file;
  const MeetingLibrary::MeetingPage page =
      MeetingLibrary::openReadOnly(file.path())->list(20, 0, std::nullopt, std::nullopt);
  EXPECT_TRUE(page.meetings.empty());
  EXPECT_EQ(page.total, 0);
}

class MeetingLibraryTranscript : public ::testing::Test {
 protected:
  // Meeting m1 gets four lines and m2 gets one. The m2 line must never show up in, or count
  // toward, the m1 transcript.
  void SetUp() override {
    file_.add(makeMeeting("m1", "Standup", "2026-03-02 09:00:00.000"));
    file_.add(makeMeeting("m2", "Other", "2026-03-03 09:00:00.000"));
    // Inserted out of time order; two lines share their start.
    late_ = file_.add(TranscriptLine(std::nullopt, "m1", Speaker::them, 5, 6, "late first", "Dana", "human"));
    early_ = file_.add(TranscriptLine(std::nullopt, "m1", Speaker::me, 1, 2, "early"));
    file_.add(TranscriptLine(std::nullopt, "m2", Speaker::me, 0, 1, "another meeting"));
    // This line shares its start of 5 with late_ but is inserted after it, so it gets the larger
    // id. Ordering by start and then by id therefore puts it after late_. It is also given an
    // empty label.
    lateSecond_ = file_.add(TranscriptLine(std::nullopt, "m1", Speaker::me, 5, 7, "late second", ""));
    middle_ = file_.add(TranscriptLine(std::nullopt, "m1", Speaker::them, 3, 4, "middle"));
    library_ = MeetingLibrary::openReadOnly(file_.path());
  }

  MeetingDatabaseFile file_;
  // These hold the lines exactly as add returned them, and the page results are compared against
  // them whole.
  TranscriptLine early_, middle_, late_, lateSecond_;
  std::unique_ptr<MeetingLibrary> library_;
};

// The expected order is early (start 1), middle (3), late (5, smaller id) and lateSecond (5,
// larger id). Offset 1 with limit 2 therefore gives middle and late. The total stays 4 for every
// page, including an offset past the end.
TEST_F(MeetingLibraryTranscript, pagesByStartThenIdWithTheTotal) {
  const struct {
    std::int64_t offset, limit;
    std::vector<TranscriptLine> lines;
  } cases[] = {
      {0, 10, {early_, middle_, late_, lateSecond_}},
      {0, 2, {early_, middle_}},
      {1, 2, {middle_, late_}},
      {3, 10, {lateSecond_}},
      {4, 10, {}},
      {40, 1, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "offset " << c.offset << ", limit " << c.limit);
    const MeetingLibrary::TranscriptPage page = library_->transcript("m1", c.offset, c.limit);
    EXPECT_EQ(page.lines, c.lines);
    EXPECT_EQ(page.total, 4);
  }
}

// Unlike the meeting lookup, the transcript's meeting id must match exactly: a different case, a
// trailing space or a prefix each yields nothing and a total of 0.
TEST_F(MeetingLibraryTranscript, matchesTheMeetingIdExactly) {
  for (const char* id : {"M1", "m1 ", "m", "missing"}) {
    SCOPED_TRACE(id);
    const MeetingLibrary::TranscriptPage page = library_->transcript(id, 0, 10);
    EXPECT_TRUE(page.lines.empty());
    EXPECT_EQ(page.total, 0);
  }
}

TEST(MeetingLibraryTranscriptSchema, readsLabelsAsAbsentWhenTheColumnsAreMissing) {
  // Before "v8-speaker-source" the table has a label but no source column.
  MeetingDatabaseFile file("v5-calendar");
  file.add(makeMeeting("m1", "Standup", "2026-03-02 09:00:00.000"));
  // The row is written by column name through the raw connection, naming only the columns this
  // schema has.
  file.write([](db::Connection& connection) {
    testing::insertRow(connection, TranscriptLine::databaseTableName,
                       {{"meetingId", "m1"}, {"speaker", "them"}, {"start", 1.5}, {"end", 2.0}, {"text", "hello"},
                        {"speakerLabel", "Dana"}});
  });
  const MeetingLibrary::TranscriptPage page = MeetingLibrary::openReadOnly(file.path())->transcript("m1", 0, 10);
  ASSERT_EQ(page.lines.size(), 1u);
  // The id is 1 because this is the first row in the table. The source reads as nullopt because
  // its column is absent, while the stored label "Dana" is still read.
  EXPECT_EQ(page.lines[0], TranscriptLine(1, "m1", Speaker::them, 1.5, 2.0, "hello", "Dana", std::nullopt));
}

}  // namespace
}  // namespace vorn
