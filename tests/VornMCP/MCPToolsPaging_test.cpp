// Tests of the paged tools: "list_meetings" with its date bounds and "get_transcript", footers and past-the-end notes.
#include "VornMCP/MCPTools.hpp"

#include <gtest/gtest.h>

#include <string>

#include "ToolsTestDatabase.hpp"

namespace vorn {
namespace {

using nlohmann::json;
using testing::addHourlyMeetings;
using testing::lastLine;
using testing::makeMeeting;
using testing::meetingLasting;
using testing::ToolsTestDatabase;

// Five meetings are listed newest first. With limit 2, each page ends with a footer that gives the
// shown range and the total. Unless the page reaches the last meeting, the footer also gives the
// offset to call with next.
TEST(MCPToolsList, firstPageOfTwoOutOfFive) {
  ToolsTestDatabase database;
  // 32 * 60 = 1920 seconds is shown as "32 min". The 13:05 start is stored in UTC and shown at
  // +01:00 as 14:05.
  Meeting sync = meetingLasting("6F1C", "Weekly sync", "2026-11-13 13:05:00.000", 32 * 60);
  sync.attendees = {"Guest A", "Guest B"};
  database.add(sync);
  // An empty title is shown as "Untitled meeting" and the recording status is named. A meeting
  // made without a length shows no minutes.
  database.add(makeMeeting("51AA", "", "2026-11-12 08:00:00.000", MeetingStatus::recording));
  database.add(makeMeeting("old1", "Older", "2026-11-01 08:00:00.000"));
  database.add(makeMeeting("old2", "Older", "2026-10-01 08:00:00.000"));
  database.add(makeMeeting("old3", "Older", "2026-09-01 08:00:00.000"));

  EXPECT_EQ(database.text("list_meetings", {{"limit", 2}}),
            "- 6F1C: 2026-11-13 14:05 +01:00 \xC2\xB7 Weekly sync \xC2\xB7 32 min \xC2\xB7 with Guest A, Guest B\n"
            "- 51AA: 2026-11-12 09:00 +01:00 \xC2\xB7 Untitled meeting \xC2\xB7 recording\n"
            "\n"
            "(meetings 1 to 2 of 5; call again with offset 2 for more)");
  EXPECT_EQ(lastLine(database.text("list_meetings", {{"limit", 2}, {"offset", 2}})),
            "(meetings 3 to 4 of 5; call again with offset 4 for more)");
  // Offset 4 leaves one meeting, so the footer reads "5 to 5" and offers no next call.
  EXPECT_EQ(lastLine(database.text("list_meetings", {{"limit", 2}, {"offset", 4}})), "(meetings 5 to 5 of 5)");
  // An offset need not be a multiple of the limit: offset 3 shows meetings 4 and 5.
  EXPECT_EQ(lastLine(database.text("list_meetings", {{"limit", 2}, {"offset", 3}})), "(meetings 4 to 5 of 5)");
  // A true offset acts as 1, and the default limit covers the other four, so the only page starts
  // at meeting 2.
  EXPECT_EQ(lastLine(database.text("list_meetings", {{"offset", true}})), "(meetings 2 to 5 of 5)");
  // With no limit given, all five fit on one page and the footer just counts them.
  EXPECT_EQ(lastLine(database.text("list_meetings")), "(all 5 meetings)");
  // An offset equal to the count returns only a note, with no list and no blank line.
  EXPECT_EQ(database.text("list_meetings", {{"offset", 5}}), "(offset 5 is past the end: 5 meetings match)");
}

TEST(MCPToolsList, oneMeetingAndEmptyDatabase) {
  ToolsTestDatabase database;
  // An empty database gives the same answer with or without an offset: nothing matches, so there
  // is no past-the-end note.
  EXPECT_EQ(database.text("list_meetings"), "No meetings found.");
  EXPECT_EQ(database.text("list_meetings", {{"offset", 7}}), "No meetings found.");

  database.add(makeMeeting("solo", "Solo", "2026-11-13 13:05:00.000"));
  const std::string page = "- solo: 2026-11-13 14:05 +01:00 \xC2\xB7 Solo\n\n(1 meeting)";
  EXPECT_EQ(database.text("list_meetings"), page);
  // A negative offset is treated as 0 and gives the same page as no offset.
  EXPECT_EQ(database.text("list_meetings", {{"offset", -3}}), page);
  EXPECT_EQ(database.text("list_meetings", {{"offset", 5}}), "(offset 5 is past the end: 1 meetings match)");
}

TEST(MCPToolsList, pastTheEndNotesAndLastPages) {
  ToolsTestDatabase database;
  addHourlyMeetings(database, 3);
  // Past the end is reported for an offset beyond the count, and also for one equal to it.
  EXPECT_EQ(database.text("list_meetings", {{"offset", 50}}), "(offset 50 is past the end: 3 meetings match)");
  EXPECT_EQ(database.text("list_meetings", {{"offset", 3}}), "(offset 3 is past the end: 3 meetings match)");
  // The largest unsigned 64-bit value is clamped to the largest signed one, and that clamped value
  // is what the note echoes.
  EXPECT_EQ(database.text("list_meetings", {{"offset", json::parse("18446744073709551615")}}),
            "(offset 9223372036854775807 is past the end: 3 meetings match)");

  ToolsTestDatabase many;
  addHourlyMeetings(many, 45);
  // With 45 meetings, offset 40 and limit 20 show the last five, so no next offset is offered.
  EXPECT_EQ(lastLine(many.text("list_meetings", {{"limit", 20}, {"offset", 40}})), "(meetings 41 to 45 of 45)");
  // With no limit, a page holds 20 meetings.
  EXPECT_EQ(lastLine(many.text("list_meetings")), "(meetings 1 to 20 of 45; call again with offset 20 for more)");
}

TEST(MCPToolsList, dateBoundsSelectLocalDays) {
  ToolsTestDatabase database;
  database.add(makeMeeting("late", "Late", "2026-11-13 22:59:59.500"));   // 23:59:59.5 in Berlin
  database.add(makeMeeting("early", "Early", "2026-11-12 23:00:00.000"));  // midnight in Berlin
  database.add(makeMeeting("before", "Before", "2026-11-12 22:59:59.999"));
  database.add(makeMeeting("after", "After", "2026-11-13 23:00:00.000"));

  // Both bounds are trimmed, and each names a whole local day. The same date for since and until
  // therefore selects the Berlin day from midnight to midnight: only "early" and "late", newest
  // first, with late cut to the minute as 23:59.
  EXPECT_EQ(database.text("list_meetings", {{"since", " 2026-11-13 "}, {"until", "2026-11-13"}}),
            "- late: 2026-11-13 23:59 +01:00 \xC2\xB7 Late\n- early: 2026-11-13 00:00 +01:00 \xC2\xB7 Early\n\n"
            "(all 2 meetings)");
  // A since time with its own offset starts at Berlin midnight, which takes in early, late and
  // after.
  EXPECT_EQ(lastLine(database.text("list_meetings", {{"since", "2026-11-13T00:00:00+01:00"}})), "(all 3 meetings)");
  // An until time includes a meeting that starts exactly at it, so "before" and "early" both
  // count.
  EXPECT_EQ(lastLine(database.text("list_meetings", {{"until", "2026-11-13 00:00"}})), "(all 2 meetings)");
  // A since later than the until selects nothing rather than failing.
  EXPECT_EQ(database.text("list_meetings", {{"since", "2026-11-14"}, {"until", "2026-11-13"}}), "No meetings found.");

  // Bounds that are not texts, or blank, set no bound at all.
  for (const json& none : {json(nullptr), json(""), json(" \t\u3000"), json(20261113), json(true), json::array()})
    EXPECT_EQ(lastLine(database.text("list_meetings", {{"since", none}, {"until", none}})), "(all 4 meetings)");
}

// An unreadable bound fails the call. When both bounds are bad, the message quotes the trimmed
// since.
TEST(MCPToolsList, unreadableDatesFailSinceFirst) {
  ToolsTestDatabase database;
  database.add(makeMeeting("m", "M", "2026-11-13 13:05:00.000"));
  const auto notADate = [](const std::string& text) {
    return "Not a date: " + text + ". Use a date like 2026-11-13 or an ISO 8601 time.";
  };
  EXPECT_EQ(database.failure("list_meetings", {{"since", " yesterday\t"}}), notADate("yesterday"));
  EXPECT_EQ(database.failure("list_meetings", {{"since", "soon"}, {"until", "later"}}), notADate("soon"));
  // The no-break space before "later" is trimmed along with the plain space after it.
  EXPECT_EQ(database.failure("list_meetings", {{"since", "2026-11-13"}, {"until", "\u00A0later "}}), notADate("later"));
  // A trailing line break is not trimmed, so the quoted text keeps it.
  EXPECT_EQ(database.failure("list_meetings", {{"until", "2026-11-13\n"}}), notADate("2026-11-13\n"));
  // The date error wins over the bad offset and limit in the same call.
  EXPECT_EQ(database.failure("list_meetings", {{"until", "2026/11/13"}, {"offset", -1}, {"limit", "x"}}),
            notADate("2026/11/13"));
}

class MCPToolsTranscript : public ::testing::Test {
 protected:
  // A UTC test database, so times show +00:00.
  MCPToolsTranscript() : database_("UTC") {
    // 4000 seconds is 66.7 minutes, shown rounded as 67 min. The needsEnhance status appears in
    // the header.
    database_.add(meetingLasting("Talk", "Talk", "2026-11-13 10:00:00.000", 4000, MeetingStatus::needsEnhance));
    database_.add(makeMeeting("Quiet", "Quiet", "2026-11-12 10:00:00.000"));
  }

  // Adds count lines to "Talk" in one transaction. Line i runs from second i to i + 1 and reads
  // "line i+1", so the second line shows as [00:01].
  void addLines(int count) {
    database_.inOneTransaction([&] {
      for (int i = 0; i < count; ++i)
        database_.add(TranscriptLine(std::nullopt, "Talk", Speaker::me, i, i + 1, "line " + std::to_string(i + 1)));
    });
  }

  const std::string talkHeader = "# Talk\n\n- id: Talk\n- started: 2026-11-13 10:00 +00:00\n- length: 67 min\n"
                                 "- status: needsEnhance";
  ToolsTestDatabase database_;
};

TEST_F(MCPToolsTranscript, linesShowStampSpeakerAndText) {
  // Inserted out of order: the page runs by start, then by id.
  database_.add(TranscriptLine(std::nullopt, "Talk", Speaker::them, 3723.9, 3725, "past the hour"));
  database_.add(TranscriptLine(std::nullopt, "Talk", Speaker::me, 123, 124, "first of two"));
  // This line has the same start as the one before. The earlier-added line, with the lower id,
  // comes first, and the name "Ana" replaces "Them".
  database_.add(TranscriptLine(std::nullopt, "Talk", Speaker::them, 123, 125, "second of two", "Ana"));
  // 0.5 s shows as [00:00]. The empty speaker name leaves the label empty, and the stored line
  // break is kept.
  database_.add(TranscriptLine(std::nullopt, "Talk", Speaker::me, 0.5, 1, "a\nstored break", ""));

  // The id is trimmed and found ignoring case.
  EXPECT_EQ(database_.text("get_transcript", {{"id", " talk "}}),
            talkHeader +
                "\n\n"
                "[00:00] : a\nstored break\n"
                "[02:03] Me: first of two\n"
                "[02:03] Ana: second of two\n"
                "[1:02:03] Them: past the hour\n"
                "\n"
                "(end of transcript: all 4 lines)");
}

TEST_F(MCPToolsTranscript, footersAndPastTheEndNotes) {
  addLines(5);
  struct Case {
    json arguments;
    std::string ending;
  };
  // Offset 3 with limit 2 reaches the end, so the footer says end of transcript. A negative offset
  // counts as 0, an offset equal to the count gives the header and a note, and 1e300 is clamped to
  // the largest signed 64-bit value.
  const Case cases[] = {
      {{{"limit", 2}}, "[00:01] Me: line 2\n\n(lines 1 to 2 of 5; call again with offset 2 for more)"},
      {{{"limit", 2}, {"offset", 2}}, "[00:03] Me: line 4\n\n(lines 3 to 4 of 5; call again with offset 4 for more)"},
      {{{"limit", 2}, {"offset", 3}}, "[00:04] Me: line 5\n\n(end of transcript: lines 4 to 5 of 5)"},
      {{{"offset", 1}}, "[00:04] Me: line 5\n\n(end of transcript: lines 2 to 5 of 5)"},
      {{{"offset", 4}}, "\n\n[00:04] Me: line 5\n\n(end of transcript: lines 5 to 5 of 5)"},
      {{{"offset", -4}}, "[00:04] Me: line 5\n\n(end of transcript: all 5 lines)"},
      {{{"offset", 5}}, talkHeader + "\n\n(offset 5 is past the end: the transcript has 5 lines)"},
      {{{"offset", 1e300}}, "\n\n(offset 9223372036854775807 is past the end: the transcript has 5 lines)"},
  };
  for (const Case& c : cases) {
    json arguments = c.arguments;
    arguments["id"] = "Talk";
    const std::string text = database_.text("get_transcript", arguments);
    // Guards the substr below against a text shorter than the expected ending.
    ASSERT_GE(text.size(), c.ending.size()) << text;
    EXPECT_EQ(text.substr(text.size() - c.ending.size()), c.ending) << arguments.dump();
  }
}

TEST_F(MCPToolsTranscript, emptyTranscriptAndSingleLine) {
  const std::string quietHeader = "# Quiet\n\n- id: Quiet\n- started: 2026-11-12 10:00 +00:00";
  // A meeting without lines says "(no transcript)". Its ready status and missing length leave only
  // the id and start in the header.
  EXPECT_EQ(database_.text("get_transcript", {{"id", "Quiet"}}), quietHeader + "\n\n(no transcript)");
  // Even with an offset, an empty transcript gives no past-the-end note.
  EXPECT_EQ(database_.text("get_transcript", {{"id", "Quiet"}, {"offset", 3}}), quietHeader + "\n\n(no transcript)");

  addLines(1);
  EXPECT_EQ(database_.text("get_transcript", {{"id", "Talk"}}),
            talkHeader + "\n\n[00:00] Me: line 1\n\n(end of transcript: all 1 lines)");
}

TEST_F(MCPToolsTranscript, theMeetingMustExist) {
  // The unknown id fails before the bad offset and limit matter, and it is quoted trimmed.
  EXPECT_EQ(database_.failure("get_transcript", {{"id", " Nope\t"}, {"offset", "x"}, {"limit", 1e300}}),
            "No meeting with id Nope.");
  EXPECT_EQ(database_.failure("get_transcript", {{"offset", 0}}), "\"id\" is required.");
  // An id that is not a string counts as missing.
  EXPECT_EQ(database_.failure("get_transcript", {{"id", 7}}), "\"id\" is required.");
}

}  // namespace
}  // namespace vorn
