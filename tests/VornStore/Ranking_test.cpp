// Tests of how a ranking combines title-and-notes scores with transcript-line scores, and of its order.
#include "VornStore/Ranking.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace vorn::detail {
namespace {

struct ScoreRow {
  std::string id;
  double score;
};

std::vector<ScoredId> rank(const std::vector<ScoreRow>& meetingRows, const std::vector<ScoreRow>& lineRows) {
  ScoreTable scores;
  for (const ScoreRow& row : meetingRows) addMeetingScore(scores, row.id, row.score);
  LineTable lines;
  for (const ScoreRow& row : lineRows) addLineScore(lines, row.id, row.score);
  return rankedScores(std::move(scores), lines);
}

void expectRanking(const std::vector<ScoredId>& actual, const std::vector<ScoredId>& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(actual[i].id, expected[i].id);
    EXPECT_DOUBLE_EQ(actual[i].score, expected[i].score);
  }
}

TEST(Ranking, combinesTheThreeMeetingExample) {
  // A matches in its title and notes only; B in two lines only; C in both, with four lines whose best is -0.3.
  const std::vector<ScoredId> ranked =
      rank({{"A", -1.2}, {"C", -0.4}}, {{"B", -0.9}, {"C", -0.1}, {"B", -0.5}, {"C", -0.3}, {"C", -0.2}, {"C", 0}});
  expectRanking(ranked, {{"C", -0.3 - std::log(4.0)}, {"B", -0.9 - std::log(2.0)}, {"A", -1.2}});
  EXPECT_NEAR(ranked[0].score, -1.6863, 1e-4);
  EXPECT_NEAR(ranked[1].score, -1.5931, 1e-4);
}

TEST(Ranking, scoresAreTheSmallestOfZeroTheNotesAndTheTranscript) {
  const struct {
    const char* name;
    std::vector<ScoreRow> meetingRows;
    std::vector<ScoreRow> lineRows;
    std::vector<ScoredId> expected;
  } cases[] = {
      {"one matching line adds nothing", {}, {{"L", -0.7}}, {{"L", -0.7}}},
      {"notes better than the transcript win", {{"N", -3}}, {{"N", -0.5}, {"N", -0.5}}, {{"N", -3}}},
      {"the transcript better than the notes wins",
       {{"N", -0.1}},
       {{"N", -0.5}, {"N", -0.5}},
       {{"N", -0.5 - std::log(2.0)}}},
      {"a score above 0 counts as 0", {{"P", 0.25}}, {}, {{"P", 0}}},
      {"line scores above 0 leave best at 0", {}, {{"P", 0.25}, {"P", 0.5}, {"P", 0.75}}, {{"P", -std::log(3.0)}}},
      {"repeated rows of one meeting keep the lowest", {{"R", -0.2}, {"R", -0.9}, {"R", -0.4}}, {}, {{"R", -0.9}}},
      {"no rows, no meetings", {}, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expectRanking(rank(c.meetingRows, c.lineRows), c.expected);
  }
}

TEST(Ranking, equalScoresKeepTableOrderWithMeetingsFoundByLinesLast) {
  // Q and P tie through their notes in row order; S and R, found only by one line each, follow in line order.
  expectRanking(rank({{"Q", -1}, {"P", -1}, {"T", -2}}, {{"S", -1}, {"R", -1}, {"P", -0.5}}),
                {{"T", -2}, {"Q", -1}, {"P", -1}, {"S", -1}, {"R", -1}});
}

TEST(Ranking, idsDifferingOnlyInCaseOrNormalisationStaySeparate) {
  // Meeting ids are matched byte for byte: "e\u0301" and "\u00e9" are two meetings, and so are "a" and "A".
  expectRanking(rank({{"a", -1}, {"A", -2}}, {{"e\xCC\x81", -3}, {"\xC3\xA9", -4}, {"a", -0.5}}),
                {{"\xC3\xA9", -4}, {"e\xCC\x81", -3}, {"A", -2}, {"a", -1}});
}

}  // namespace
}  // namespace vorn::detail
