// Search matches against the plain per-meeting statements, on generated archives whose lines are scattered in id.
#include "VornMCP/MeetingLibrary.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "Database/Connection.hpp"
#include "Database/FullTextPattern.hpp"
#include "Fixtures.hpp"
#include "MeetingDatabaseFile.hpp"

namespace vorn {
namespace {

using Match = MeetingLibrary::Match;
using testing::MeetingDatabaseFile;

// The statements a meeting's match is defined by, run once per meeting.
constexpr const char* kNotesStatement =
    "SELECT snippet(meetingFts, -1, '**', '**', '\u2026', 16) FROM meetingFts\n"
    "WHERE meetingFts MATCH ? AND rowid = (SELECT rowid FROM meeting WHERE id = ?)";
constexpr const char* kTranscriptStatement =
    "SELECT l.start AS start, snippet(transcriptLineFts, 0, '**', '**', '\u2026', 16) AS s\n"
    "FROM transcriptLineFts CROSS JOIN transcriptLine l ON l.id = transcriptLineFts.rowid\n"
    "WHERE transcriptLineFts MATCH ? AND l.meetingId = ?\n"
    "ORDER BY bm25(transcriptLineFts) LIMIT 1";
// The same lines with their scores, to tell which lines share the best one.
constexpr const char* kScoredLines =
    "SELECT l.start, snippet(transcriptLineFts, 0, '**', '**', '\u2026', 16), bm25(transcriptLineFts)\n"
    "FROM transcriptLineFts CROSS JOIN transcriptLine l ON l.id = transcriptLineFts.rowid\n"
    "WHERE transcriptLineFts MATCH ? AND l.meetingId = ?\n"
    "ORDER BY bm25(transcriptLineFts)";

constexpr const char* kWords[] = {"yeah", "budget", "review", "plan", "team", "ship", "friday", "risk", "demo", "q3"};
constexpr int kMeetings = 30;

// An archive of meetings in which most transcripts are written in one go, while some meetings are recorded at the
// same time with their lines interleaved, some have their transcript replaced later (new ids at the end), some have
// no lines, and many lines repeat word for word, so several lines of a meeting share the best score.
class GeneratedMeetings {
 public:
  explicit GeneratedMeetings(std::uint32_t seed) : random_(seed) {
    file_.write([&](db::Connection& connection) {
      for (int m = 0; m < kMeetings; ++m) testing::insertMeeting(connection, meeting(m));
      for (int m = 0; m < kMeetings; m += 3) addLines(connection, {m});
      for (int m = 1; m < kMeetings; m += 3) addLines(connection, {m, m + 1});  // recorded together
      for (int m = 0; m < kMeetings; m += 6) {
        connection.execute("DELETE FROM transcriptLine WHERE meetingId = ?", {id(m)});
        addLines(connection, {m});
      }
      connection.execute("DELETE FROM transcriptLine WHERE meetingId = ?", {id(kMeetings - 1)});
    });
  }

  std::string path() const { return file_.path(); }
  static std::string id(int m) { return "M-" + std::to_string(m); }

 private:
  std::string sentence(int words) {
    std::string text;
    for (int i = 0; i < words; ++i) {
      if (i > 0) text += pick(4) == 0 ? ", " : " ";
      text += kWords[zipf()];
    }
    return pick(3) == 0 ? text + "!" : text;
  }

  Meeting meeting(int m) {
    Meeting meeting = testing::makeMeeting(id(m), sentence(2), "2026-01-01 09:00:00.000");
    meeting.createdAt.sinceReferenceDate += 3600.0 * (m / 2);  // pairs start together
    // "yeah" is only ever spoken, never written down.
    meeting.userNotes = pick(2) == 0 ? "" : sentence(6);
    if (meeting.userNotes.find("yeah") != std::string::npos) meeting.userNotes.clear();
    return meeting;
  }

  // Lines for the meetings in turn, one meeting after the other line by line.
  void addLines(db::Connection& connection, const std::vector<int>& meetings) {
    const int count = 4 + pick(12);
    std::vector<std::string> said;
    for (int l = 0; l < count; ++l) {
      for (int m : meetings) {
        // Repeated lines score alike.
        const bool repeat = !said.empty() && pick(3) == 0;
        std::string text = repeat ? said[pick(static_cast<int>(said.size()))] : sentence(3 + pick(8));
        if (pick(40) == 0) text += " zeppelin";
        said.push_back(text);
        testing::insertLine(connection, TranscriptLine(std::nullopt, id(m), Speaker::me, 2.5 * l, 2.5 * l + 2, text));
      }
    }
  }

  int pick(int below) { return std::uniform_int_distribution<int>(0, below - 1)(random_); }
  int zipf() {
    std::discrete_distribution<int> words{10, 5, 3.3, 2.5, 2, 1.7, 1.4, 1.2, 1.1, 1};
    return words(random_);
  }

  MeetingDatabaseFile file_;
  std::mt19937 random_;
};

// What the per-meeting statements give, and every match that is as good: a best line tied with others may be
// replaced by any of them.
struct Expected {
  std::optional<Match> match;
  std::vector<Match> tied;
};

Expected expectedMatch(const db::Connection& connection, const std::string& meetingId, std::string_view query) {
  const std::optional<std::string> allPrefixes = db::allPrefixesPattern(query);
  const std::optional<std::string> anyToken = db::anyTokenPattern(query);
  if (!allPrefixes || !anyToken) return {};
  db::Statement notes = connection.prepare(kNotesStatement, {*allPrefixes, meetingId});
  if (notes.step() && !notes.row().isNull(0)) {
    const Match match{Match::Place::notes, MeetingLibrary::oneLine(notes.row().rawText(0)), std::nullopt};
    return {match, {match}};
  }
  Expected expected;
  db::Statement best = connection.prepare(kTranscriptStatement, {*anyToken, meetingId});
  if (best.step()) {
    const db::Row row = best.row();
    expected.match = Match{Match::Place::transcript, MeetingLibrary::oneLine(row.rawText(1)), row.real(0)};
  }
  db::Statement scored = connection.prepare(kScoredLines, {*anyToken, meetingId});
  std::optional<double> bestScore;
  while (scored.step()) {
    const db::Row row = scored.row();
    if (!bestScore) bestScore = row.real(2);
    if (row.real(2) != *bestScore) break;
    expected.tied.push_back({Match::Place::transcript, MeetingLibrary::oneLine(row.rawText(1)), row.real(0)});
  }
  return expected;
}

bool isOneOf(const std::optional<Match>& match, const Expected& expected) {
  if (!match || !expected.match) return !match && !expected.match;
  for (const Match& tied : expected.tied)
    if (*match == tied) return true;
  return false;
}

TEST(MeetingLibraryMatchDifferential, everyFoundMeetingMatchesAsItsOwnStatementsSay) {
  const char* queries[] = {
      "zeppelin",        // rare: a few lines here and there
      "yeah",            // in most transcripts, never in the notes
      "budget",          // in notes and lines alike
      "budget review",   // two words, anywhere in a line
      "bud rev",         // prefixes only: the search finds meetings, whole-word lines do not
      "Friday!",         // punctuation around a word
      "q3, risk?",       // punctuation between words
      "!!! ...",         // no word at all
  };
  std::size_t transcriptMatches = 0, tiedMatches = 0;
  for (std::uint32_t seed : {1u, 2u, 3u, 4u}) {
    const GeneratedMeetings archive(seed);
    const db::Connection reference = db::Connection::openReadOnly(archive.path());
    std::unique_ptr<MeetingLibrary> library = MeetingLibrary::openReadOnly(archive.path());
    for (const char* query : queries) {
      SCOPED_TRACE(::testing::Message() << "seed " << seed << ", query " << query);
      std::vector<std::string> ids = testing::idsOf(library->search(query, 200));
      // Meetings the search did not find ask too, and one id twice.
      ids.push_back(GeneratedMeetings::id(kMeetings - 1));
      ids.push_back(ids.front());
      const std::vector<std::optional<Match>> matches = library->matches(ids, query);
      ASSERT_EQ(matches.size(), ids.size());
      for (std::size_t i = 0; i < ids.size(); ++i) {
        SCOPED_TRACE(ids[i]);
        const Expected expected = expectedMatch(reference, ids[i], query);
        EXPECT_TRUE(isOneOf(matches[i], expected)) << (matches[i] ? matches[i]->excerpt : "no match");
        EXPECT_TRUE(isOneOf(library->match(ids[i], query), expected));
        if (expected.match && expected.match->at) ++transcriptMatches;
        if (expected.tied.size() > 1) ++tiedMatches;
      }
    }
  }
  // The archives must hold what this compares: transcript hits, and best lines shared by several lines.
  EXPECT_GT(transcriptMatches, 0u);
  EXPECT_GT(tiedMatches, 0u);
}

TEST(MeetingLibraryMatchDifferential, aListOfNoMeetingsAsksNothing) {
  const GeneratedMeetings archive(7);
  std::unique_ptr<MeetingLibrary> library = MeetingLibrary::openReadOnly(archive.path());
  EXPECT_TRUE(library->matches({}, "budget").empty());
}

}  // namespace
}  // namespace vorn
