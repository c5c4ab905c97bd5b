// Where a search hit lies inside one meeting: the notes first, else the best transcript line, as one marked line.
#include "VornMCP/MeetingLibrary.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "Database/DatabaseError.hpp"
#include "Database/RowDecodingError.hpp"
#include "Fixtures.hpp"
#include "MeetingDatabaseFile.hpp"

namespace vorn {
namespace {

using Match = MeetingLibrary::Match;
using Place = MeetingLibrary::Match::Place;
using testing::makeMeeting;
using testing::MeetingDatabaseFile;

// Sets the user notes and sets or clears the enhanced notes on a meeting taken by value, so the
// fixture can wrap makeMeeting's result directly.
Meeting withNotes(Meeting meeting, std::string userNotes, std::optional<std::string> enhancedNotes = std::nullopt) {
  meeting.userNotes = std::move(userNotes);
  meeting.enhancedNotes = std::move(enhancedNotes);
  return meeting;
}

// "w1 w2 ... wN" with `word` in place of the word at `position` (1-based).
std::string numberedWords(int count, int position, const std::string& word) {
  // Joins the words with single spaces; for example numberedWords(4, 2, "x") gives "w1 x w3 w4",
  // and a position outside 1..count leaves every word numbered.
  std::string text;
  for (int i = 1; i <= count; ++i) {
    if (i > 1) text += ' ';
    if (i == position) {
      text += word;
    } else {
      text.append("w").append(std::to_string(i));
    }
  }
  return text;
}

// Holds five meetings, each built for a group of the cases below; the library is opened read-only
// only once the file is complete.
class MeetingLibraryMatch : public ::testing::Test {
 protected:
  void SetUp() override {
    // "roadmap" hits the title and "talk" the enhanced notes; the newline, tab and CR LF in the
    // user notes must come out as single spaces in the excerpt.
    file_.add(withNotes(makeMeeting("notes", "Quarterly roadmap", "2026-03-01 09:00:00.000"),
                        "Agenda:\n- budget\n\t- hiring\r\n", "Summary of the talk"));
    // This line also holds "budget", yet the expected hit for "budget" is in the notes, so the
    // notes win over the transcript.
    file_.add(TranscriptLine(std::nullopt, "notes", Speaker::me, 7, 8, "the budget in a line"));
    file_.add(makeMeeting("lines", "Standup", "2026-03-02 09:00:00.000"));
    // The fractional start 12.5 must come back unchanged in `at`, and the tab, CR LF and double
    // space must be collapsed in this line's excerpt.
    file_.add(TranscriptLine(std::nullopt, "lines", Speaker::me, 12.5, 14, "we discussed\tthe budget\r\nat  length"));
    file_.add(TranscriptLine(std::nullopt, "lines", Speaker::them, 40, 42, "hiring happens tomorrow"));
    // The only line holding both "budget" and "hiring"; the "budget hiring" case expects it, at
    // 50, over the line at 12.5 that holds just "budget".
    file_.add(TranscriptLine(std::nullopt, "lines", Speaker::me, 50, 51, "budget and hiring"));
    file_.add(withNotes(makeMeeting("partly", "Retro", "2026-03-03 09:00:00.000"), "budget only"));
    file_.add(TranscriptLine(std::nullopt, "partly", Speaker::them, 3, 4, "tomorrow we decide"));
    // Forty words with "target" at 20: the expected excerpt keeps 16 words, w13 to w28, with an
    // ellipsis on each side because text is cut at both ends.
    file_.add(withNotes(makeMeeting("long", "Long", "2026-03-04 09:00:00.000"), numberedWords(40, 20, "target")));
    // Thirty words with "ending" at 29: the excerpt again keeps 16 words, w15 to w30, but opens
    // with an ellipsis only, since the line ends inside it.
    file_.add(TranscriptLine(std::nullopt, "long", Speaker::me, 90, 95, numberedWords(30, 29, "ending")));
    // A UTF-8 id and accented title, so the unaccented query "zurich" must still match and the
    // excerpt must mark the accented word whole.
    file_.add(makeMeeting("caf\xC3\xA9", "Caf\xC3\xA9 Z\xC3\xBCrich", "2026-03-05 09:00:00.000"));
    library_ = MeetingLibrary::openReadOnly(file_.path());
  }

  MeetingDatabaseFile file_;
  std::unique_ptr<MeetingLibrary> library_;
};

TEST_F(MeetingLibraryMatch, findsTheHitInTheNotesOrInTheBestTranscriptLine) {
  // An empty `match` means no hit is expected for that meeting and query.
  const struct {
    const char* meetingId;
    const char* query;
    std::optional<Match> match;
  } cases[] = {
      {"notes", "budget", Match{Place::notes, "Agenda: - **budget** - hiring", std::nullopt}},
      {"notes", "roadmap", Match{Place::notes, "Quarterly **roadmap**", std::nullopt}},
      {"notes", "quart", Match{Place::notes, "**Quarterly** roadmap", std::nullopt}},
      {"notes", "summary TALK", Match{Place::notes, "**Summary** of the **talk**", std::nullopt}},
      {"lines", "tomorrow", Match{Place::transcript, "hiring happens **tomorrow**", 40.0}},
      {"lines", "discussed", Match{Place::transcript, "we **discussed** the budget at length", 12.5}},
      {"lines", "budget hiring", Match{Place::transcript, "**budget** and **hiring**", 50.0}},
      // The notes lack a word, so any one word of a line will do.
      {"partly", "budget tomorrow", Match{Place::transcript, "**tomorrow** we decide", 3.0}},
      // Lines are sought by whole words: a prefix that the search accepted finds no line here.
      {"lines", "tomor", std::nullopt},
      {"lines", "happens tomor", Match{Place::transcript, "hiring **happens** tomorrow", 40.0}},
      {"long", "target",
       Match{Place::notes, "\u2026w13 w14 w15 w16 w17 w18 w19 **target** w21 w22 w23 w24 w25 w26 w27 w28\u2026",
             std::nullopt}},
      {"long", "ending",
       Match{Place::transcript, "\u2026w15 w16 w17 w18 w19 w20 w21 w22 w23 w24 w25 w26 w27 w28 **ending** w30", 90.0}},
      {"caf\xC3\xA9", "zurich", Match{Place::notes, "Caf\xC3\xA9 **Z\xC3\xBCrich**", std::nullopt}},
      {"lines", "---", std::nullopt},
      {"lines", "", std::nullopt},
      {"lines", "nowhere", std::nullopt},
      {"LINES", "tomorrow", std::nullopt},  // the stored id, exactly
      {"missing", "budget", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.meetingId) + " / " + c.query);
    const std::optional<Match> match = library_->match(c.meetingId, c.query);
    // ASSERT ends the whole test on a mismatch, which keeps the dereference of c.match below
    // valid.
    ASSERT_EQ(match.has_value(), c.match.has_value());
    if (!match) continue;
    EXPECT_EQ(Match::rawValue(match->place), Match::rawValue(c.match->place));
    EXPECT_EQ(match->excerpt, c.match->excerpt);
    // `at` is the start of the matched line for transcript hits and empty for notes hits.
    EXPECT_EQ(match->at, c.match->at);
  }
}

// rawValue and placeFromRaw map each place to its string and back; reading is exact, so a shorter
// word, another case, a trailing space or the empty string gives no place.
TEST(MeetingLibraryMatchPlace, hasTheTwoRawValuesAndReadsOnlyThose) {
  EXPECT_EQ(Match::rawValue(Place::notes), "title or notes");
  EXPECT_EQ(Match::rawValue(Place::transcript), "transcript");
  EXPECT_EQ(Match::placeFromRaw("title or notes"), Place::notes);
  EXPECT_EQ(Match::placeFromRaw("transcript"), Place::transcript);
  for (const char* raw : {"notes", "Transcript", "transcript ", "title", ""}) {
    SCOPED_TRACE(raw);
    EXPECT_EQ(Match::placeFromRaw(raw), std::nullopt);
  }
}

// A failing read names the statement that failed: the walk over the hits, or the excerpt of the chosen line.
TEST(MeetingLibraryMatchFailure, namesTheStatementThatFailed) {
  MeetingDatabaseFile file;
  file.add(makeMeeting("m1", "Standup", "2026-03-02 09:00:00.000"));
  file.add(TranscriptLine(std::nullopt, "m1", Speaker::me, 12.5, 14, "the budget"));
  file.write([](db::Connection& connection) {
    // A start that is no number, which only a file not written by the store can hold.
    connection.execute("UPDATE transcriptLine SET start = 'soon'");
  });
  {
    // The block closes this library before the table is dropped below.
    auto library = MeetingLibrary::openReadOnly(file.path());
    // Here the walk over hits succeeds and yields rowid 1; the failure comes from the second
    // statement, which fetches that line's start and excerpt and cannot read "soon" as a Double.
    EXPECT_THROW_MSG(library->matches({"m1"}, "budget"), db::RowDecodingError,
                     "could not decode Double from database value \"soon\" - column: \"start\", column index: 0, "
                     "row: [start:\"soon\" s:\"the **budget**\"], sql: `SELECT l.start AS start, "
                     "snippet(transcriptLineFts, 0, '**', '**', '\u2026', 16) AS s\n"
                     "FROM transcriptLineFts CROSS JOIN transcriptLine l ON l.id = transcriptLineFts.rowid\n"
                     "WHERE transcriptLineFts MATCH ? AND transcriptLineFts.rowid = ?`, arguments: [\"budget\", 1]");
  }
  file.write([](db::Connection& connection) { connection.execute("DROP TABLE transcriptLineFts"); });
  auto library = MeetingLibrary::openReadOnly(file.path());
  // The notes statement finds nothing, as neither the title nor the notes of m1 hold "budget", so
  // the failure is named by the walk over transcript hits that bounds the rowids by a range.
  EXPECT_THROW_MSG(library->match("m1", "budget"), db::DatabaseError,
                   "SQLite error 1: no such table: transcriptLineFts - while executing "
                   "`SELECT l.meetingId, bm25(transcriptLineFts), transcriptLineFts.rowid\n"
                   "FROM transcriptLineFts CROSS JOIN transcriptLine l ON l.id = transcriptLineFts.rowid\n"
                   "WHERE transcriptLineFts MATCH ? AND transcriptLineFts.rowid BETWEEN ? AND ?`");
}

}  // namespace
}  // namespace vorn
