// The score and line tables of one ranking run, and how they combine into meetings ordered best first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vorn::detail {

// Entries keyed by meeting id, yielded in the order their ids were first seen.
template <class Entry>
class InsertionOrderedTable {
 public:
  using Item = std::pair<std::string, Entry>;

  // Returns the id's entry, adding a default one when the id is new.
  Entry& entry(std::string_view id) {
    // The rows of one meeting usually come together: check the last entry touched first.
    if (last_ < items_.size() && items_[last_].first == id) return items_[last_].second;
    std::string key(id);
    auto [position, added] = positions_.try_emplace(key, items_.size());
    if (added) items_.emplace_back(std::move(key), Entry{});
    last_ = position->second;
    return items_[last_].second;
  }

  const std::vector<Item>& items() const { return items_; }

 private:
  std::vector<Item> items_;
  std::unordered_map<std::string, std::size_t> positions_;
  std::size_t last_ = 0;
};

// The best (lowest, never above 0) bm25 among a meeting's matching lines, and how many lines matched.
struct LineHits {
  double best = 0;
  std::int64_t hits = 0;
};

using ScoreTable = InsertionOrderedTable<double>;
using LineTable = InsertionOrderedTable<LineHits>;

// A meeting id and its combined score.
struct ScoredId {
  std::string id;
  double score = 0;

  friend bool operator==(const ScoredId&, const ScoredId&) = default;
};

// Folds in one matching title-and-notes row: the entry becomes the smaller of itself (0 when new) and `score`.
void addMeetingScore(ScoreTable& scores, std::string_view id, double score);
// Folds in one matching transcript line.
void addLineScore(LineTable& lines, std::string_view id, double score);

// Lowers each score by its meeting's lines (best minus the logarithm of hits) and sorts ascending; equal scores
// keep the score table's order, meetings found only by their lines coming after it in line-table order.
std::vector<ScoredId> rankedScores(ScoreTable scores, const LineTable& lines);

}  // namespace vorn::detail
