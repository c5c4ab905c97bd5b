// Finding meetings and transcript lines by words: search, ranking by relevance, and a meeting's matching lines.
#include "VornStore/Store.hpp"

#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <utility>
#include <variant>

#include "Database/Connection.hpp"
#include "Database/FullTextPattern.hpp"
#include "Database/RowDecodingError.hpp"
#include "VornStore/MeetingLookup.hpp"
#include "VornStore/Ranking.hpp"

namespace vorn {

namespace {

// A meeting matches through its own indexed columns or through any of its transcript lines; the
// same pattern is bound to both MATCH placeholders, and the results come newest first.
constexpr const char* kSearch =
    "SELECT * FROM meeting WHERE rowid IN (\n"
    "    SELECT rowid FROM meetingFts WHERE meetingFts MATCH ?\n"
    ") OR id IN (\n"
    "    SELECT l.meetingId FROM transcriptLine l\n"
    "    JOIN transcriptLineFts f ON f.rowid = l.id\n"
    "    WHERE transcriptLineFts MATCH ?\n"
    ")\n"
    "ORDER BY createdAt DESC";

// bm25 gives lower, more negative values to better matches; the CROSS JOIN keeps SQLite from
// reordering the join, so the full-text table drives the lookup.
constexpr const char* kMeetingScores =
    "SELECT m.id AS id, bm25(meetingFts) AS score\n"
    "FROM meetingFts CROSS JOIN meeting m ON m.rowid = meetingFts.rowid\n"
    "WHERE meetingFts MATCH ?";

// Yields one row per matching line, keyed by its meeting id, so a meeting with many matching lines
// appears many times.
constexpr const char* kLineScores =
    "SELECT l.meetingId AS id, bm25(transcriptLineFts) AS score\n"
    "FROM transcriptLineFts CROSS JOIN transcriptLine l ON l.id = transcriptLineFts.rowid\n"
    "WHERE transcriptLineFts MATCH ?";

// Only this meeting's lines, best bm25 first, with at most the bound limit of rows.
constexpr const char* kMatchingLines =
    "SELECT l.* FROM transcriptLineFts CROSS JOIN transcriptLine l ON l.id = transcriptLineFts.rowid\n"
    "WHERE transcriptLineFts MATCH ? AND l.meetingId = ?\n"
    "ORDER BY bm25(transcriptLineFts) LIMIT ?";

constexpr std::string_view kNegativeRankingLimit = "a ranking limit must be 0 or more, not ";

// The any-token pattern of the keywords taken as one text, so a keyword of several words counts as several.
std::optional<std::string> keywordPattern(const std::vector<std::string>& keywords) {
  // Joins with spaces, so {"budget review", "q3"} becomes "budget review q3" and gives three
  // tokens to the pattern; when no pattern results, callers return empty without querying.
  std::string joined;
  for (std::size_t i = 0; i < keywords.size(); ++i) {
    if (i > 0) joined += ' ';
    joined += keywords[i];
  }
  return db::anyTokenPattern(joined);
}

int columnIndex(const db::Row& row, std::string_view name) {
  std::optional<int> index = row.indexOf(name);
  if (!index) throw db::RowDecodingError::columnNotFound(name, row);
  return *index;
}

// Hands each row's "id" (stored text only) and "score" (a number) to `take`; any other value is a decoding error.
template <class Take>
void forEachScore(const db::Connection& connection, const char* sql, const std::string& pattern, Take&& take) {
  db::Statement statement = connection.prepare(sql, {pattern});
  // Every row has the same columns: find them once, not per matching line.
  std::optional<std::pair<int, int>> indexes;
  while (statement.step()) {
    const db::Row row = statement.row();
    // Looked up on the first row, so a query with no matches never checks the columns and raises
    // no error.
    if (!indexes) indexes.emplace(columnIndex(row, "id"), columnIndex(row, "score"));
    const auto [idIndex, scoreIndex] = *indexes;
    const db::Value id = row.value(idIndex);
    const auto* idText = std::get_if<std::string>(&id.storage());
    // The id must be stored text; an integer id is a decoding error, not converted.
    if (!idText) throw db::RowDecodingError::valueMismatch("String", row, idIndex);
    const db::Value score = row.value(scoreIndex);
    // bm25 normally yields a real, but an integer score is accepted and widened.
    if (const auto* real = std::get_if<double>(&score.storage())) {
      take(*idText, *real);
    } else if (const auto* integer = std::get_if<std::int64_t>(&score.storage())) {
      take(*idText, static_cast<double>(*integer));
    } else {
      throw db::RowDecodingError::valueMismatch("Double", row, scoreIndex);
    }
  }
}

}  // namespace

std::vector<Meeting> Store::searchMeetings(std::string_view text) const {
  // With no pattern the search falls back to listing every meeting rather than returning none.
  const std::optional<std::string> pattern = db::allPrefixesPattern(text);
  return db().read([&](const db::Connection& connection) {
    if (!pattern) return fetchAllMeetings(connection);
    return connection.fetchAll<Meeting>(kSearch, {*pattern, *pattern});
  });
}

std::vector<RankedMeeting> Store::rankMeetings(const std::vector<std::string>& keywords, std::int64_t limit) const {
  // Checked before any read; a limit of 0 is allowed and gives an empty result.
  if (limit < 0) throw std::invalid_argument(std::string(kNegativeRankingLimit) + std::to_string(limit));
  const std::optional<std::string> pattern = keywordPattern(keywords);
  // No pattern means nothing can match, so no query runs.
  if (!pattern) return {};
  return db().read([&](const db::Connection& connection) {
    detail::ScoreTable scores;
    forEachScore(connection, kMeetingScores, *pattern,
                 [&](const std::string& id, double score) { detail::addMeetingScore(scores, id, score); });
    detail::LineTable lines;
    // The line rows go to a table of their own, apart from the meeting scores, and rankedScores
    // combines the two.
    forEachScore(connection, kLineScores, *pattern,
                 [&](const std::string& id, double score) { detail::addLineScore(lines, id, score); });
    const std::vector<detail::ScoredId> ranked = detail::rankedScores(std::move(scores), lines);

    // The limit cuts only now that every match has been scored; a pair without its meeting leaves a gap.
    const auto taken = std::min(ranked.size(), static_cast<std::size_t>(limit));
    std::vector<RankedMeeting> result;
    for (std::size_t i = 0; i < taken; ++i) {
      // Result can be shorter than the limit: a ranked id whose meeting fetchMeeting cannot find
      // is skipped.
      if (std::optional<Meeting> meeting = fetchMeeting(connection, ranked[i].id))
        result.push_back({std::move(*meeting), ranked[i].score});
    }
    return result;
  });
}

std::vector<TranscriptLine> Store::matchingLines(std::string_view meetingId, const std::vector<std::string>& keywords,
                                                 std::int64_t limit) const {
  const std::optional<std::string> pattern = keywordPattern(keywords);
  if (!pattern) return {};
  return db().read([&](const db::Connection& connection) {
    // Unlike rankMeetings, a negative limit is not rejected here; SQLite reads a negative LIMIT as
    // no upper bound.
    return connection.fetchAll<TranscriptLine>(kMatchingLines, {*pattern, meetingId, limit});
  });
}

}  // namespace vorn
