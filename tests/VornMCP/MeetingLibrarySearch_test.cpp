// Full-text search over the meeting database: every word as a prefix, in the notes or in one transcript line.
#include "VornMCP/MeetingLibrary.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Database/DatabaseError.hpp"
#include "Fixtures.hpp"
#include "MeetingDatabaseFile.hpp"
#include "TestSupport.hpp"

namespace vorn {
namespace {

using testing::idsOf;
using testing::makeMeeting;
using testing::MeetingDatabaseFile;

// Sets the user notes and sets or clears the enhanced notes on a meeting taken by value.
Meeting withNotes(Meeting meeting, std::string userNotes, std::optional<std::string> enhancedNotes = std::nullopt) {
  meeting.userNotes = std::move(userNotes);
  meeting.enhancedNotes = std::move(enhancedNotes);
  return meeting;
}

class MeetingLibrarySearch : public ::testing::Test {
 protected:
  void SetUp() override {
    // "budget" sits in a different place per meeting: notes here, a transcript line in split, the
    // title in titled, all of them in everywhere, and nowhere in the accented one.
    file_.add(
        withNotes(makeMeeting("roadmap", "Quarterly roadmap", "2026-03-01 09:00:00.000"), "budget planning for Q3"));
    file_.add(withNotes(makeMeeting("split", "Standup", "2026-03-02 09:00:00.000"), "nothing noted"));
    // split's two lines hold "budget" and "hiring tomorrow" apart, so "budget tomorrow" misses: a
    // transcript hit needs every word in one line.
    file_.add(TranscriptLine(std::nullopt, "split", Speaker::me, 12.5, 14, "we discussed the budget"));
    file_.add(TranscriptLine(std::nullopt, "split", Speaker::them, 40, 42, "hiring happens tomorrow"));
    // Empty user notes but enhanced notes "hiring plan", so "budget hiring" finds this meeting
    // through its title and enhanced notes together.
    file_.add(withNotes(makeMeeting("titled", "Budget", "2026-03-03 09:00:00.000"), "", "hiring plan"));
    file_.add(withNotes(makeMeeting("everywhere", "Budget review", "2026-03-04 09:00:00.000"), "budget"));
    file_.add(TranscriptLine(std::nullopt, "everywhere", Speaker::me, 1, 2, "the budget is tight"));
    // Two hits within everywhere; the first case expects the meeting once.
    file_.add(TranscriptLine(std::nullopt, "everywhere", Speaker::them, 3, 4, "budget budget budget"));
    file_.add(withNotes(makeMeeting("caf\xC3\xA9", "Caf\xC3\xA9 Z\xC3\xBCrich", "2026-03-05 09:00:00.000"), ""));
    library_ = MeetingLibrary::openReadOnly(file_.path());
  }

  MeetingDatabaseFile file_;
  std::unique_ptr<MeetingLibrary> library_;
};

// Results come newest createdAt first, cut off at the limit.
TEST_F(MeetingLibrarySearch, findsMeetingsHoldingEveryWordAsAPrefixNewestFirst) {
  const struct {
    const char* query;
    std::int64_t limit;
    std::vector<std::string> ids;
  } cases[] = {
      {"budget", 10, {"everywhere", "titled", "split", "roadmap"}},  // each meeting once, however often it hits
      {"budget", 2, {"everywhere", "titled"}},
      {"BUDGET", 10, {"everywhere", "titled", "split", "roadmap"}},
      {"budget hiring", 10, {"titled"}},   // title and notes together; never two transcript lines
      {"hiring tomorrow", 10, {"split"}},  // both in one line
      {"budget tomorrow", 10, {}},
      {"quart roadm", 10, {"roadmap"}},  // prefixes
      {"tomor", 10, {"split"}},
      {"oadmap", 10, {}},  // not a prefix
      {"budget-planning", 10, {"titled", "roadmap"}},  // the stored text's stemmer reads planning as plan
      {"q3", 10, {"roadmap"}},
      {"cafe zurich", 10, {"caf\xC3\xA9"}},  // the stored text is folded, the query only by its tokenizer
      {"Caf\xC3\xA9", 10, {"caf\xC3\xA9"}},
      {"budget OR hiring", 10, {}},  // operator words are plain words
      {"nowhere", 10, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    // idsOf keeps the order of the results, so the order is checked too.
    EXPECT_EQ(idsOf(library_->search(c.query, c.limit)), c.ids);
  }
}

TEST_F(MeetingLibrarySearch, aQueryWithoutWordsGivesTheNewestMeetings) {
  // None of these queries holds a word, so each lists the newest meetings.
  for (const char* query : {"", "   ", "---", "*** \"\" ()"}) {
    SCOPED_TRACE(query);
    EXPECT_EQ(idsOf(library_->search(query, 3)), (std::vector<std::string>{"caf\xC3\xA9", "everywhere", "titled"}));
    // All five meetings come back when the limit exceeds their number.
    EXPECT_EQ(library_->search(query, 100).size(), 5u);
  }
}

TEST(MeetingLibrarySearchFailure, namesTheWholeSearchStatement) {
  MeetingDatabaseFile file;
  file.add(makeMeeting("m1", "Budget", "2026-03-01 09:00:00.000"));
  // With the transcript's full-text table gone, a query with words fails; the message shows one
  // statement joining both full-text tables by OR, binding the query twice.
  file.write([](db::Connection& connection) { connection.execute("DROP TABLE transcriptLineFts"); });
  auto library = MeetingLibrary::openReadOnly(file.path());
  EXPECT_THROW_MSG(library->search("budget", 10), db::DatabaseError,
                   "SQLite error 1: no such table: transcriptLineFts - while executing `"
                   "SELECT * FROM meeting WHERE rowid IN (\n"
                   "    SELECT rowid FROM meetingFts WHERE meetingFts MATCH ?\n"
                   ") OR id IN (\n"
                   "    SELECT l.meetingId FROM transcriptLine l\n"
                   "    JOIN transcriptLineFts f ON f.rowid = l.id\n"
                   "    WHERE transcriptLineFts MATCH ?\n"
                   ")\n"
                   "ORDER BY createdAt DESC LIMIT ?`");
  // Without words no full-text table is touched.
  EXPECT_EQ(library->search("--", 10).size(), 1u);
}

}  // namespace
}  // namespace vorn
