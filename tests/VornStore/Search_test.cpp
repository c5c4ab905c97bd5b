// Tests of the store's full-text search, its ranking by relevance and a meeting's matching lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "Database/DatabaseError.hpp"
#include "Database/RowDecodingError.hpp"
#include "Fixtures.hpp"
#include "TestSupport.hpp"
#include "VornStore/Store.hpp"

namespace vorn {
namespace {

using Ids = std::vector<std::string>;
using Keywords = std::vector<std::string>;
using testing::idsOf;
using testing::insertLine;
using testing::insertMeeting;
using testing::makeMeeting;

// Exercises searchMeetings, rankMeetings and matchingLines on a fresh in-memory store, filled
// through write transactions with the test-support inserters. searchMeetings finds meetings newest
// first. rankMeetings orders them by SQLite bm25 scores, where lower is better, combining a
// meeting's own row with its transcript lines. matchingLines gives one meeting's best lines.
// Filler meetings keep the tested words rare enough to score. These two statements are the exact
// text the store runs, and they appear in its error messages. The score statement joins the
// full-text rows to meetings by rowid.
constexpr const char* kMeetingScoresSql =
    "SELECT m.id AS id, bm25(meetingFts) AS score\n"
    "FROM meetingFts CROSS JOIN meeting m ON m.rowid = meetingFts.rowid\n"
    "WHERE meetingFts MATCH ?";
// SQLite treats a negative LIMIT as no limit. That is why -1 and the smallest 64-bit value both
// return every matching line.
constexpr const char* kMatchingLinesSql =
    "SELECT l.* FROM transcriptLineFts CROSS JOIN transcriptLine l ON l.id = transcriptLineFts.rowid\n"
    "WHERE transcriptLineFts MATCH ? AND l.meetingId = ?\n"
    "ORDER BY bm25(transcriptLineFts) LIMIT ?";

// Takes the meeting by value and returns the changed copy. Enhanced notes default to none, which
// clears any the meeting had.
Meeting withNotes(Meeting meeting, std::string userNotes, std::optional<std::string> enhancedNotes = std::nullopt) {
  meeting.userNotes = std::move(userNotes);
  meeting.enhancedNotes = std::move(enhancedNotes);
  return meeting;
}

// Used where the scores do not fix an order, so that only the set of ids is compared.
Ids sorted(Ids ids) {
  std::sort(ids.begin(), ids.end());
  return ids;
}

// An overload for ranked results, chosen over the imported idsOf by its argument type.
Ids idsOf(const std::vector<RankedMeeting>& ranked) {
  Ids ids;
  for (const RankedMeeting& entry : ranked) ids.push_back(entry.meeting.id);
  return ids;
}

// A line without an id shows as -1.
std::vector<std::int64_t> lineIdsOf(const std::vector<TranscriptLine>& lines) {
  std::vector<std::int64_t> ids;
  for (const TranscriptLine& line : lines) ids.push_back(line.id.value_or(-1));
  return ids;
}

class StoreSearch : public ::testing::Test {
 protected:
  void add(const Meeting& meeting) {
    // Each call is its own write transaction.
    store_.db().write([&](db::Connection& c) { insertMeeting(c, meeting); });
  }
  // Returns the line as insertLine gives it back; callers read its id from it.
  TranscriptLine say(const std::string& meetingId, const std::string& text, double start = 0) {
    return store_.db().write([&](db::Connection& c) {
      return insertLine(c, TranscriptLine(std::nullopt, meetingId, Speaker::them, start, start + 1, text));
    });
  }
  // Meetings and lines that match nothing the tests look for, so that every word they use is rare enough for
  // bm25 to weigh it.
  void addFillers(int count) {
    for (int i = 0; i < count; ++i) {
      const std::string id = "filler-" + std::to_string(i);
      add(withNotes(makeMeeting(id, "Filler " + std::to_string(i), "2025-01-01 09:00:00.000"), "weather talk"));
      for (int j = 0; j < 4; ++j) say(id, "small talk about the weather number " + std::to_string(j), j);
    }
  }

  // Each test builds its own fixture, so every test starts from an empty in-memory store.
  Store store_ = Store::inMemory();
};

// The meetings are one day apart, so newest first is quiet, everywhere, titled, split, roadmap.
class StoreSearchMeetings : public StoreSearch {
 protected:
  void SetUp() override {
    add(withNotes(makeMeeting("roadmap", "Quarterly roadmap", "2026-03-01 09:00:00.000"), "budget planning"));
    add(withNotes(makeMeeting("split", "Standup", "2026-03-02 09:00:00.000"), "nothing noted"));
    say("split", "we discussed the budget");
    say("split", "hiring happens tomorrow");
    add(withNotes(makeMeeting("titled", "Budget", "2026-03-03 09:00:00.000"), "", "hiring plan"));
    add(withNotes(makeMeeting("everywhere", "Budget review", "2026-03-04 09:00:00.000"), "budget"));
    say("everywhere", "the budget is tight");
    say("everywhere", "budget budget budget");
    add(withNotes(makeMeeting("quiet", "Lunch", "2026-03-05 09:00:00.000"), ""));
  }
};

TEST_F(StoreSearchMeetings, findsMeetingsWhoseNotesOrOneLineHoldEveryWordNewestFirst) {
  const struct {
    const char* text;
    Ids ids;
  } cases[] = {
      {"budget", {"everywhere", "titled", "split", "roadmap"}},  // each meeting once, however often it matches
      {"BUDGET", {"everywhere", "titled", "split", "roadmap"}},
      {"bud plan", {"titled", "roadmap"}},  // prefixes; title, notes and enhanced notes are one row
      {"hiring tomorrow", {"split"}},       // both words in one line
      {"budget tomorrow", {}},              // each word in a different line of one transcript
      {"nothing hiring", {}},               // one word in the notes, the other in a line
      {"zeppelin", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(idsOf(store_.searchMeetings(c.text)), c.ids);
  }
}

// Text with no word in it lists every meeting rather than none.
TEST_F(StoreSearchMeetings, textWithoutWordsGivesEveryMeetingNewestFirst) {
  const Ids all = {"quiet", "everywhere", "titled", "split", "roadmap"};
  for (const char* text : {"", "   ", "---", "***", "\"\" ( ) :"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(idsOf(store_.searchMeetings(text)), all);
  }
}

// Every field set here must come back unchanged, the list of attendees included.
TEST_F(StoreSearchMeetings, returnsWholeMeetingsAsStored) {
  Meeting stored = withNotes(makeMeeting("full", "Zebra crossing", "2026-04-01 10:00:00.000"), "notes", "more");
  stored.endedAt = testing::dateFromText("2026-04-01 11:00:00.000");
  stored.roomSpeakers = 3;
  stored.attendees = {"Ann", "B/C"};
  stored.calendarEventId = "event-1";
  add(stored);
  EXPECT_EQ(store_.searchMeetings("zebra"), std::vector<Meeting>{stored});
}

// Empty or wordless keywords must return before any query runs. Dropping the full-text tables
// would make any query throw. A real word still queries even with a limit of 0, so the error
// message carries the exact statement.
TEST_F(StoreSearch, withoutWordsRankingAndMatchingLinesReadNothing) {
  add(makeMeeting("m", "Budget", "2026-03-01 09:00:00.000"));
  say("m", "budget");
  // With the full-text tables gone, any read would fail.
  store_.db().write([](db::Connection& c) { c.execute("DROP TABLE meetingFts; DROP TABLE transcriptLineFts"); });
  for (const Keywords& keywords : {Keywords{}, Keywords{""}, Keywords{" ", "\t"}, Keywords{"---", "*"}}) {
    SCOPED_TRACE(::testing::PrintToString(keywords));
    EXPECT_TRUE(store_.rankMeetings(keywords, 10).empty());
    EXPECT_TRUE(store_.matchingLines("m", keywords, -1).empty());
  }
  // A word reads, even for a limit of 0.
  EXPECT_THROW_MSG(
      store_.rankMeetings({"budget"}, 0), db::DatabaseError,
      std::string("SQLite error 1: no such table: meetingFts - while executing `") + kMeetingScoresSql + "`");
  EXPECT_THROW_MSG(
      store_.matchingLines("m", {"budget"}, 0), db::DatabaseError,
      std::string("SQLite error 1: no such table: transcriptLineFts - while executing `") + kMatchingLinesSql + "`");
}

// Empty keywords are refused too, so the limit is checked before the wordless shortcut.
TEST_F(StoreSearch, rankingRefusesANegativeLimit) {
  add(makeMeeting("m", "Budget", "2026-03-01 09:00:00.000"));
  const struct {
    std::int64_t limit;
    const char* text;
  } cases[] = {
      {-1, "a ranking limit must be 0 or more, not -1"},
      {std::numeric_limits<std::int64_t>::min(), "a ranking limit must be 0 or more, not -9223372036854775808"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.limit);
    EXPECT_THROW_MSG(store_.rankMeetings({"budget"}, c.limit), std::invalid_argument, c.text);
    EXPECT_THROW_MSG(store_.rankMeetings({}, c.limit), std::invalid_argument, c.text);
  }
}

// Keywords are joined with spaces and then split into words that match as alternatives. "Q3 plan"
// adds both q3 and plan, and an empty keyword adds nothing. Unlike searchMeetings, ranking matches
// whole words only: "plan" does not find planbudget, and "planbudget" does not find plan or
// budget.
TEST_F(StoreSearch, rankingJoinsKeywordsBeforeCuttingThemIntoWords) {
  add(withNotes(makeMeeting("q3", "Review", "2026-03-01 09:00:00.000"), "numbers for Q3"));
  add(makeMeeting("plan", "The plan", "2026-03-02 09:00:00.000"));
  add(makeMeeting("budget", "Standup", "2026-03-03 09:00:00.000"));
  say("budget", "the budget is tight");
  add(makeMeeting("planbudget", "planbudget", "2026-03-04 09:00:00.000"));
  add(makeMeeting("none", "Lunch", "2026-03-05 09:00:00.000"));
  const struct {
    Keywords keywords;
    Ids ids;
  } cases[] = {
      {{"Q3 plan", "budget"}, {"budget", "plan", "q3"}},  // q3 OR plan OR budget
      {{"Q3", "plan", "budget"}, {"budget", "plan", "q3"}},
      {{"plan", "", "budget"}, {"budget", "plan"}},
      {{"planbudget"}, {"planbudget"}},
      {{"zeppelin", "--"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.keywords));
    EXPECT_EQ(sorted(idsOf(store_.rankMeetings(c.keywords, 10))), c.ids);
  }
}

// A matches in its title and notes only; B in two transcript lines only; C in its notes and four lines.
class StoreRankMeetings : public StoreSearch {
 protected:
  // Eight fillers keep "budget" rare. The lines of C differ in length, so each gets its own score.
  void SetUp() override {
    addFillers(8);
    a_ = withNotes(makeMeeting("A", "Budget review", "2026-03-01 09:00:00.000"), "the budget for spring");
    add(a_);
    say("A", "hello there");
    b_ = withNotes(makeMeeting("B", "Standup", "2026-03-02 09:00:00.000"), "nothing noted");
    add(b_);
    bLines_ = {say("B", "the budget is tight", 1).id.value(), say("B", "we cut the budget again today", 2).id.value()};
    c_ = withNotes(makeMeeting("C", "Planning", "2026-03-03 09:00:00.000"), "a budget plan");
    add(c_);
    for (int i = 0; i < 4; ++i)
      cLines_.push_back(say("C", "budget line " + std::string(static_cast<std::size_t>(i + 1), 'x'), i).id.value());
  }

  // Runs SQLite's bm25 for one row that matches "budget", with the table name quoted into the
  // text. A row that does not match leaves the score at 0.
  double bm25(const std::string& table, std::int64_t rowid) {
    return store_.db().read([&](const db::Connection& c) {
      double score = 0;
      c.forEachRow(
          "SELECT bm25(\"" + table + "\") FROM \"" + table + "\" WHERE \"" + table + "\" MATCH 'budget' AND rowid = ?",
          {rowid}, [&](const db::Row& row) { score = row.real(0); });
      return score;
    });
  }
  // The meeting's rowid is what its full-text row is keyed by, as the join in the score statement
  // shows.
  std::int64_t meetingRowid(const std::string& id) {
    return store_.db().read(
        [&](const db::Connection& c) { return c.fetchInteger("SELECT rowid FROM meeting WHERE id = ?", {id}); });
  }
  // What SQLite's bm25 gives: the smaller of 0, the notes and the best line less the logarithm of the line count.
  double transcriptScore(const std::vector<std::int64_t>& lineIds) {
    // Starting at 0 keeps the best score from ever going above 0.
    double best = 0;
    for (std::int64_t id : lineIds) best = std::min(best, bm25("transcriptLineFts", id));
    // Two lines take about 0.693 (ln 2) off the best score and four take about 1.386 (ln 4), so
    // more matching lines rank better.
    return best - std::log(static_cast<double>(lineIds.size()));
  }

  Meeting a_, b_, c_;
  std::vector<std::int64_t> bLines_, cLines_;
};

TEST_F(StoreRankMeetings, scoresAreSQLiteBm25CombinedAndOrderedBestFirst) {
  // A's line "hello there" does not match, so only its meeting row counts. B has only lines, while
  // C takes the lower of both.
  const double a = std::min(0.0, bm25("meetingFts", meetingRowid("A")));
  const double b = transcriptScore(bLines_);
  const double c = std::min({0.0, bm25("meetingFts", meetingRowid("C")), transcriptScore(cLines_)});
  // These asserts make sure the fixture gives three distinct scores, so the order checked below
  // means something.
  ASSERT_LT(c, b);
  ASSERT_LT(b, a);
  const std::vector<RankedMeeting> ranked = store_.rankMeetings({"budget"}, 10);
  ASSERT_EQ(idsOf(ranked), (Ids{"C", "B", "A"}));
  EXPECT_EQ(ranked[0].meeting, c_);
  EXPECT_EQ(ranked[1].meeting, b_);
  EXPECT_EQ(ranked[2].meeting, a_);
  // EXPECT_DOUBLE_EQ allows a few units of last-place difference between the store's sum and this
  // one.
  EXPECT_DOUBLE_EQ(ranked[0].score, c);
  EXPECT_DOUBLE_EQ(ranked[1].score, b);
  EXPECT_DOUBLE_EQ(ranked[2].score, a);
}

// The limit cuts after sorting, and the largest 64-bit value acts as no limit.
TEST_F(StoreRankMeetings, theLimitCutsTheSortedList) {
  const struct {
    std::int64_t limit;
    Ids ids;
  } cases[] = {
      {0, {}},
      {1, {"C"}},
      {2, {"C", "B"}},
      {3, {"C", "B", "A"}},
      {100, {"C", "B", "A"}},
      {std::numeric_limits<std::int64_t>::max(), {"C", "B", "A"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.limit);
    EXPECT_EQ(idsOf(store_.rankMeetings({"budget"}, c.limit)), c.ids);
  }
}

TEST_F(StoreRankMeetings, aRankedIdWithoutItsMeetingIsSkippedWithoutMovingOthersUp) {
  // Lines written with foreign keys off may outlive their meeting; the best of these ranks first.
  store_.db().exclusive([](db::Connection& c) {
    c.execute("PRAGMA foreign_keys = OFF");
    for (int i = 0; i < 20; ++i)
      insertLine(c, TranscriptLine(std::nullopt, "ghost", Speaker::me, i, i + 1, "budget budget"));
    c.execute("PRAGMA foreign_keys = ON");
  });
  // The ghost id takes the one slot and is then dropped, so limit 1 gives nothing and limit 2
  // gives only C. The limit counts ranked ids before meetings are looked up.
  EXPECT_EQ(idsOf(store_.rankMeetings({"budget"}, 1)), Ids{});
  EXPECT_EQ(idsOf(store_.rankMeetings({"budget"}, 2)), Ids{"C"});
  // The ghost's lines change the weights, so only the set of the others is fixed.
  EXPECT_EQ(sorted(idsOf(store_.rankMeetings({"budget"}, 10))), (Ids{"A", "B", "C"}));
}

TEST_F(StoreSearch, aScoreRowWhoseIdIsNoTextFailsAsARowDecodingError) {
  addFillers(2);
  // The id is a one-byte blob, not text, so reading it as a String fails.
  store_.db().write([](db::Connection& c) {
    c.execute(
        "INSERT INTO meeting (id, title, createdAt, status) VALUES (x'41', 'budget', '2026-03-01 09:00:00.000', "
        "'ready')");
  });
  // The score is read separately so the expected message can show the row exactly as the store
  // reports it.
  const double score = store_.db().read([](const db::Connection& c) {
    double value = 0;
    c.forEachRow("SELECT bm25(meetingFts) FROM meetingFts WHERE meetingFts MATCH 'budget'", {},
                 [&](const db::Row& row) { value = row.real(0); });
    return value;
  });
  // The arguments show "budget" although "Budget" was passed, so words are lower-cased before
  // binding.
  EXPECT_THROW_MSG(store_.rankMeetings({"Budget"}, 10), db::RowDecodingError,
                   "could not decode String from database value Data(1 bytes) - column: \"id\", column index: 0, "
                   "row: [id:Data(1 bytes) score:" +
                       db::Value(score).description() + "], sql: `" + kMeetingScoresSql + "`, arguments: [\"budget\"]");
}

// The weak line holds one "budget" among many words. The strong line holds two, along with "plan",
// and ranks first. The other meeting's line must never appear in meeting m's results.
class StoreMatchingLines : public StoreSearch {
 protected:
  void SetUp() override {
    addFillers(4);
    add(makeMeeting("m", "Budget", "2026-03-01 09:00:00.000"));
    weak_ = say("m", "we may have to look at the budget again at some later point this year", 1);
    say("m", "nothing to see", 2);
    strong_ = say("m", "budget budget plan", 3);
    add(makeMeeting("other", "Other", "2026-03-02 09:00:00.000"));
    other_ = say("other", "budget", 1);
  }

  TranscriptLine weak_, strong_, other_;
};

TEST_F(StoreMatchingLines, givesTheMeetingsMatchingLinesBestFirstUpToTheLimit) {
  const std::int64_t weak = weak_.id.value(), strong = strong_.id.value();
  const struct {
    const char* meetingId;
    Keywords keywords;
    std::int64_t limit;
    std::vector<std::int64_t> lineIds;
  } cases[] = {
      {"m", {"budget"}, -1, {strong, weak}},
      {"m", {"budget"}, std::numeric_limits<std::int64_t>::min(), {strong, weak}},
      {"m", {"budget"}, 0, {}},
      {"m", {"budget"}, 1, {strong}},
      {"m", {"budget"}, 10, {strong, weak}},
      {"m", {"YEAR plan"}, -1, {strong, weak}},  // any word, joined before cutting
      {"m", {"plan"}, -1, {strong}},
      {"M", {"budget"}, -1, {}},  // the id is compared exactly
      {"other", {"budget"}, -1, {other_.id.value()}},
      {"missing", {"budget"}, -1, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.meetingId) + " " + ::testing::PrintToString(c.keywords) + " " + std::to_string(c.limit));
    EXPECT_EQ(lineIdsOf(store_.matchingLines(c.meetingId, c.keywords, c.limit)), c.lineIds);
  }
}

TEST_F(StoreMatchingLines, returnsWholeLinesAsStored) {
  // The line must come back with every field it was stored with.
  EXPECT_EQ(store_.matchingLines("m", {"plan"}, -1), std::vector<TranscriptLine>{strong_});
}

}  // namespace
}  // namespace vorn
