// Combining the two tables of a ranking run.
#include "VornStore/Ranking.hpp"

#include <algorithm>
#include <cmath>

namespace vorn::detail {

void addMeetingScore(ScoreTable& scores, std::string_view id, double score) {
  double& current = scores.entry(id);
  current = std::min(current, score);
}

void addLineScore(LineTable& lines, std::string_view id, double score) {
  LineHits& entry = lines.entry(id);
  entry.best = std::min(entry.best, score);
  entry.hits += 1;
}

std::vector<ScoredId> rankedScores(ScoreTable scores, const LineTable& lines) {
  for (const auto& [id, hits] : lines.items()) {
    // One line adds nothing (ln 1 = 0); every further line lowers the transcript's part.
    double transcriptScore = hits.best - std::log(static_cast<double>(hits.hits));
    double& current = scores.entry(id);
    current = std::min(current, transcriptScore);
  }
  std::vector<ScoredId> ranked;
  ranked.reserve(scores.items().size());
  for (const auto& [id, score] : scores.items()) ranked.push_back({id, score});
  std::stable_sort(ranked.begin(), ranked.end(),
                   [](const ScoredId& a, const ScoredId& b) { return a.score < b.score; });
  return ranked;
}

}  // namespace vorn::detail
