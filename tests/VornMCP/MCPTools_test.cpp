// Tests of the tools' texts: summary lines, headers, notes, listing, search and transcript pages.
#include "VornMCP/MCPTools.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "ToolsTestDatabase.hpp"

namespace vorn {
namespace {

using nlohmann::json;
using testing::lastLine;
using testing::makeMeeting;
using testing::meetingLasting;
using testing::ToolsTestDatabase;

// The tools of a server running in Berlin, for the texts that need no database.
MCPTools berlin() { return MCPTools(MCPDates("Europe/Berlin")); }

// A meeting without notes gets the header, then both notes sections, each with its placeholder.
TEST(MCPTools, getMeetingGivesTheFourteenLineNotes) {
  ToolsTestDatabase database;
  // 1920 seconds shows as 32 min.
  database.add(meetingLasting("6F1C", "Weekly sync", "2026-11-13 13:05:00.000", 32 * 60, MeetingStatus::needsEnhance));

  EXPECT_EQ(database.text("get_meeting", {{"id", "6F1C"}}),
            "# Weekly sync\n"
            "\n"
            "- id: 6F1C\n"
            "- started: 2026-11-13 14:05 +01:00\n"
            "- length: 32 min\n"
            "- status: needsEnhance\n"
            "\n"
            "## My notes\n"
            "\n"
            "(none)\n"
            "\n"
            "## Enhanced notes\n"
            "\n"
            "(not enhanced yet)");
}

// A list item joins the id and start, then the title, length, status and attendees with the
// separator. The header puts each of these on its own line.
TEST(MCPTools, listItemAndHeaderShowEveryPart) {
  Meeting meeting = meetingLasting("6F1C", "Weekly sync", "2026-11-13 13:05:00.000", 32 * 60, MeetingStatus::failed);
  meeting.attendees = {"Guest A", "Guest B"};

  EXPECT_EQ(berlin().listItem(meeting),
            "- 6F1C: 2026-11-13 14:05 +01:00 \xC2\xB7 Weekly sync \xC2\xB7 32 min \xC2\xB7 failed "
            "\xC2\xB7 with Guest A, Guest B");
  EXPECT_EQ(berlin().header(meeting),
            "# Weekly sync\n\n- id: 6F1C\n- started: 2026-11-13 14:05 +01:00\n- length: 32 min\n- status: failed\n"
            "- attendees: Guest A, Guest B");

  // A ready meeting without length or attendees shows only id, start and title.
  const Meeting bare = makeMeeting("51AA", "Standup", "2026-11-12 08:00:00.000");
  EXPECT_EQ(berlin().listItem(bare), "- 51AA: 2026-11-12 09:00 +01:00 \xC2\xB7 Standup");
  EXPECT_EQ(berlin().header(bare), "# Standup\n\n- id: 51AA\n- started: 2026-11-12 09:00 +01:00");
}

// Times follow the zone given to MCPDates, here UTC, and dates() gives back that zone's id.
TEST(MCPTools, datesAreShownInTheToolsZone) {
  const Meeting meeting = makeMeeting("m", "T", "2026-11-13 13:05:00.000");
  EXPECT_EQ(MCPTools(MCPDates("UTC")).listItem(meeting), "- m: 2026-11-13 13:05 +00:00 \xC2\xB7 T");
  EXPECT_EQ(MCPTools(MCPDates("UTC")).dates().timeZoneId(), "UTC");
}

// Each case gives the seconds and the minutes shown. 90 s is 1.5 min and rounds to 2, and 30 s is
// 0.5 and rounds to 1. -30 rounds to -1, and 1e12 s is 16666666666.67 min, giving 16666666667.
TEST(MCPTools, lengthIsRoundedToWholeMinutesHalvesAwayFromZero) {
  struct Case {
    double seconds;
    std::string length;  // empty: no length shown
  };
  // Divided by 60 this is still far beyond the 64-bit range, so the length is dropped.
  const double huge = std::numeric_limits<double>::max();
  const Case cases[] = {
      {90, "2"},         {89, "1"},     {29, "0"},     {30, "1"},
      {0, "0"},          {-30, "-1"},   {-89, "-1"},   {-90, "-2"},
      {1920, "32"},      {59.999, "1"}, {1e12, "16666666667"},
      // A minute count beyond the 64-bit range, or none at all, leaves the length out.
      {huge, ""},        {-huge, ""},   {std::numeric_limits<double>::infinity(), ""},
      {std::nan(""), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds);
    const Meeting meeting = meetingLasting("m", "T", "2026-11-13 13:05:00.000", c.seconds);
    const std::string item = berlin().listItem(meeting);
    const std::string header = berlin().header(meeting);
    // With no length, the list item ends at the title and the header has no length line.
    if (c.length.empty()) {
      EXPECT_EQ(item, "- m: 2026-11-13 14:05 +01:00 \xC2\xB7 T");
      EXPECT_EQ(header.find("- length: "), std::string::npos) << header;
    } else {
      EXPECT_EQ(item, "- m: 2026-11-13 14:05 +01:00 \xC2\xB7 T \xC2\xB7 " + c.length + " min");
      // The length line is the header's last, since the meeting is ready and has no attendees.
      EXPECT_EQ(lastLine(header), "- length: " + c.length + " min");
    }
  }
  // A meeting made without a length shows none at all.
  const Meeting unended = makeMeeting("m", "T", "2026-11-13 13:05:00.000");
  EXPECT_EQ(berlin().header(unended).find("- length: "), std::string::npos);
}

// Every status but ready appears by its enum name, as the list item's last part and as the
// header's last line.
TEST(MCPTools, everyStatusButReadyIsShown) {
  const std::pair<MeetingStatus, std::string> cases[] = {
      {MeetingStatus::recording, "recording"},     {MeetingStatus::transcribing, "transcribing"},
      {MeetingStatus::enhancing, "enhancing"},     {MeetingStatus::needsEnhance, "needsEnhance"},
      {MeetingStatus::failed, "failed"},
  };
  for (const auto& [status, text] : cases) {
    const Meeting meeting = makeMeeting("m", "T", "2026-11-13 13:05:00.000", status);
    EXPECT_EQ(berlin().listItem(meeting), "- m: 2026-11-13 14:05 +01:00 \xC2\xB7 T \xC2\xB7 " + text);
    EXPECT_EQ(lastLine(berlin().header(meeting)), "- status: " + text);
  }
  const Meeting ready = makeMeeting("m", "T", "2026-11-13 13:05:00.000", MeetingStatus::ready);
  // Ready is left out of both texts.
  EXPECT_EQ(berlin().header(ready).find("status"), std::string::npos);
  EXPECT_EQ(berlin().listItem(ready).find("ready"), std::string::npos);
}

// Only the empty title becomes "Untitled meeting".
TEST(MCPTools, onlyAnEmptyTitleIsUntitled) {
  const Meeting untitled = makeMeeting("m", "", "2026-11-13 13:05:00.000");
  EXPECT_EQ(berlin().listItem(untitled), "- m: 2026-11-13 14:05 +01:00 \xC2\xB7 Untitled meeting");
  EXPECT_EQ(berlin().header(untitled).substr(0, 19), "# Untitled meeting\n");

  // A title of one space is kept as it is. The item ends in the separator followed by that space,
  // and the header's first line is "#", a space, then the title's space.
  const Meeting blank = makeMeeting("m", " ", "2026-11-13 13:05:00.000");
  EXPECT_EQ(berlin().listItem(blank), "- m: 2026-11-13 14:05 +01:00 \xC2\xB7  ");
  EXPECT_EQ(berlin().header(blank).substr(0, 4), "#  \n");
}

// Each case gives stored user and enhanced notes and what is shown. ASCII white space, the
// ideographic space, the no-break space, U+0085 and the Unicode line and paragraph separators are
// trimmed at both ends, while inner blank lines and indentation stay. Blank or absent notes show
// their placeholders.
TEST(MCPTools, notesAreTrimmedOfWhiteSpaceAndLineBreaksOnly) {
  struct Case {
    std::string userNotes;
    std::optional<std::string> enhancedNotes;
    std::string shownUser;
    std::string shownEnhanced;
  };
  const Case cases[] = {
      {"", std::nullopt, "(none)", "(not enhanced yet)"},
      {" \n\t\r\n \u3000", "", "(none)", "(not enhanced yet)"},
      {"\u2028\u00A0\u0085", " \n ", "(none)", "(not enhanced yet)"},
      {"\n\n  first\n\n  second\n \n", "\n- point\n\n\n- other\u2029", "first\n\n  second", "- point\n\n\n- other"},
      {"kept", "also kept", "kept", "also kept"},
  };
  for (const Case& c : cases) {
    Meeting meeting = makeMeeting("m", "T", "2026-11-13 13:05:00.000");
    meeting.userNotes = c.userNotes;
    meeting.enhancedNotes = c.enhancedNotes;
    // The notes text is the header, then the user notes section, then the enhanced notes section.
    EXPECT_EQ(berlin().notes(meeting), berlin().header(meeting) + "\n\n## My notes\n\n" + c.shownUser +
                                              "\n\n## Enhanced notes\n\n" + c.shownEnhanced);
  }
}

TEST(MCPTools, getMeetingFindsTheIdIgnoringAsciiCaseAndShowsTheStoredOne) {
  ToolsTestDatabase database;
  database.add(makeMeeting("AbC-1", "Planning", "2026-11-13 13:05:00.000"));

  // The id is trimmed of spaces, tabs and no-break spaces and matched ignoring ASCII case. The
  // header still shows the stored "AbC-1".
  const std::string text = database.text("get_meeting", {{"id", " \tabc-1\u00A0"}});
  EXPECT_EQ(text.substr(0, text.find("\n## My notes")),
            "# Planning\n\n- id: AbC-1\n- started: 2026-11-13 14:05 +01:00\n");

  // The error quotes the trimmed id.
  EXPECT_EQ(database.failure("get_meeting", {{"id", "  nope  "}}), "No meeting with id nope.");
  // A lone line break is not trimmed, so it is looked up and quoted as it is.
  EXPECT_EQ(database.failure("get_meeting", {{"id", "\n"}}), "No meeting with id \n.");
  // Null, numbers, blank strings and arrays all count as no id.
  for (const json& missing : {json(nullptr), json(5), json("  \t"), json(""), json::array({"AbC-1"})})
    EXPECT_EQ(database.failure("get_meeting", {{"id", missing}}), "\"id\" is required.");
  EXPECT_EQ(database.failure("get_meeting", json::object()), "\"id\" is required.");
  // Argument names are case-sensitive.
  EXPECT_EQ(database.failure("get_meeting", {{"ID", "AbC-1"}}), "\"id\" is required.");
}

TEST(MCPTools, unknownToolNamesAreEchoedExactly) {
  ToolsTestDatabase database;
  // Names match only exactly: a change of case, a space or an extra letter fails, and the message
  // echoes the name unchanged.
  for (const std::string name : {"", "List_meetings", "get_meeting ", " get_meeting", "GET_TRANSCRIPT", "tools/call",
                                 "get_meetingss", "caf\u00E9"}) {
    EXPECT_EQ(database.failure(name, {{"id", "x"}, {"ids", 7}}), "Unknown tool: " + name);
  }
  // A name that is not UTF-8 still gives a UTF-8 answer.
  EXPECT_EQ(database.failure("bad\xFF", json::object()), "Unknown tool: bad\uFFFD");
}

TEST(MCPTools, getMeetingsGivesOnePartPerElement) {
  ToolsTestDatabase database;
  database.add(makeMeeting("6F1C", "Weekly sync", "2026-11-13 13:05:00.000"));
  database.add(makeMeeting("42", "Answer", "2026-11-12 13:05:00.000"));
  const std::string sync = berlin().notes(makeMeeting("6F1C", "Weekly sync", "2026-11-13 13:05:00.000"));
  const std::string answer = berlin().notes(makeMeeting("42", "Answer", "2026-11-12 13:05:00.000"));
  const std::string separator = "\n\n---\n\n";

  // Each id becomes one part, in the order given, with a rule line between parts.
  EXPECT_EQ(database.text("get_meetings", {{"ids", {"6F1C"}}}), sync);
  // Each element is trimmed and matched ignoring case, and a repeated id gives its notes twice.
  EXPECT_EQ(database.text("get_meetings", {{"ids", {" 6f1c\t", "6F1C"}}}), sync + separator + sync);
  // The numbers 42 and 42.0 both find meeting "42". An unknown id gives a "Not found" part in its
  // place rather than failing the call.
  EXPECT_EQ(database.text("get_meetings", {{"ids", {42, "nope", 42.0}}}),
            answer + separator + "# Not found\n\nNo meeting with id nope." + separator + answer);
  // A blank id trims to empty and gives a not-found part, not an error.
  EXPECT_EQ(database.text("get_meetings", {{"ids", {"   "}}}), "# Not found\n\nNo meeting with id .");

  // Other JSON values are quoted in their not-found part by their compact dump.
  const json others = json::parse(R"([-7, 1.5, true, null, {"a": 1}, [1, "x"]])");
  EXPECT_EQ(database.text("get_meetings", {{"ids", others}}),
            "# Not found\n\nNo meeting with id -7." + separator + "# Not found\n\nNo meeting with id 1.5." + separator +
                "# Not found\n\nNo meeting with id true." + separator + "# Not found\n\nNo meeting with id null." +
                separator + "# Not found\n\nNo meeting with id {\"a\":1}." + separator +
                "# Not found\n\nNo meeting with id [1,\"x\"].");
}

TEST(MCPTools, getMeetingsRefusesAMissingEmptyOrLongList) {
  ToolsTestDatabase database;
  const std::string listMessage = "\"ids\" must be a list of meeting ids.";
  // A missing, empty or non-list ids, a wrong key case and arguments that are an array all get the
  // same message.
  for (const json& arguments : {json::object(), json{{"ids", json::array()}}, json{{"ids", "6F1C"}},
                                json{{"ids", {{"a", 1}}}}, json{{"ids", nullptr}}, json{{"ids", 3}},
                                json{{"Ids", {"6F1C"}}}, json::array({"6F1C"})}) {
    EXPECT_EQ(database.failure("get_meetings", arguments), listMessage) << arguments.dump();
  }
  // More than 20 ids fails, and the message gives the count received.
  EXPECT_EQ(database.failure("get_meetings", {{"ids", std::vector<std::string>(21, "x")}}),
            "At most 20 ids at a time; got 21.");
  EXPECT_EQ(database.failure("get_meetings", {{"ids", std::vector<std::string>(1000, "x")}}),
            "At most 20 ids at a time; got 1000.");
  // Exactly 20 ids pass, even though none of them exists.
  EXPECT_FALSE(database.call("get_meetings", {{"ids", std::vector<std::string>(20, "x")}}).isError);
}

TEST(MCPTools, searchShowsWhereEachMeetingMatched) {
  // A title or notes match shows its excerpt with the hit in bold, and a transcript match shows
  // the line's time as well.
  ToolsTestDatabase database("UTC");
  database.add(makeMeeting("a", "Shi tzu club", "2026-11-13 10:00:00.000"));
  database.add(makeMeeting("b", "Logistics", "2026-11-12 10:00:00.000"));
  // Only "shipping" holds "shi" in meeting b, which is found but shows no matched line.
  database.add(TranscriptLine(std::nullopt, "b", Speaker::me, 5, 6, "shipping soon"));
  database.add(makeMeeting("c", "Dogs", "2026-11-11 10:00:00.000"));
  // 725 s is 12:05, and the line break inside the excerpt becomes a space.
  database.add(TranscriptLine(std::nullopt, "c", Speaker::them, 725, 730, "so the shi breed\nis small"));

  // The query is trimmed, and results run newest first.
  EXPECT_EQ(database.text("search_meetings", {{"query", "  shi "}}),
            "- a: 2026-11-13 10:00 +00:00 \xC2\xB7 Shi tzu club\n"
            "  matched in title or notes: **Shi** tzu club\n"
            "- b: 2026-11-12 10:00 +00:00 \xC2\xB7 Logistics\n"
            "- c: 2026-11-11 10:00 +00:00 \xC2\xB7 Dogs\n"
            "  matched in transcript at 12:05: so the **shi** breed is small");
  // A limit of 1 keeps only the newest result.
  EXPECT_EQ(database.text("search_meetings", {{"query", "shi"}, {"limit", 1}}),
            "- a: 2026-11-13 10:00 +00:00 \xC2\xB7 Shi tzu club\n  matched in title or notes: **Shi** tzu club");
  EXPECT_EQ(database.text("search_meetings", {{"query", "zebra"}}), "No meetings match.");
  // A query that is null, blank, a number or a list counts as missing.
  for (const json& query : {json(nullptr), json(" \t "), json(12), json::array({"shi"})})
    EXPECT_EQ(database.failure("search_meetings", {{"query", query}}), "\"query\" is required.");
  EXPECT_EQ(database.failure("search_meetings", {{"limit", 5}}), "\"query\" is required.");
}

}  // namespace
}  // namespace vorn
