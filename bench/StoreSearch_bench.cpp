// Measures the store's search and ranking on a generated archive of 3,000 meetings with 300 transcript lines each.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "BenchmarkArchive.hpp"
#include "Database/Connection.hpp"
#include "Database/DatabaseQueue.hpp"
#include "GeneratedArchive.hpp"
#include "VornStore/Store.hpp"

namespace {

using vorn::Store;
namespace support = vorn::testing;
using support::BenchmarkArchive;

// A store on the archive that every benchmark of the run shares; the archive is fully migrated already.
Store openArchive(benchmark::State& state) {
  const BenchmarkArchive& archive = BenchmarkArchive::shared();
  state.counters["generate_s"] = archive.secondsToGenerate();
  return Store(std::make_shared<vorn::db::DatabaseQueue>(vorn::db::Connection::openReadWrite(archive.path().string())));
}

void rankMeetings(benchmark::State& state, std::string_view word, std::int64_t limit) {
  const Store store = openArchive(state);
  const std::vector<std::string> keywords = {std::string(word)};
  std::size_t ranked = 0;
  for (auto _ : state) {
    const std::vector<vorn::RankedMeeting> meetings = store.rankMeetings(keywords, limit);
    ranked = meetings.size();
    benchmark::DoNotOptimize(meetings.data());
  }
  state.counters["meetings"] = static_cast<double>(ranked);
  if (ranked == 0) state.SkipWithError("nothing ranked");
}

void searchMeetings(benchmark::State& state, std::string_view word) {
  const Store store = openArchive(state);
  const std::string text(word);
  std::size_t found = 0;
  for (auto _ : state) {
    const std::vector<vorn::Meeting> meetings = store.searchMeetings(text);
    found = meetings.size();
    benchmark::DoNotOptimize(meetings.data());
  }
  state.counters["meetings"] = static_cast<double>(found);
  if (found == 0) state.SkipWithError("nothing found");
}

// In one line of one meeting in a hundred: few candidates, few meeting reads.
void BM_StoreRankRareWord(benchmark::State& state) { rankMeetings(state, support::kGeneratedRareWord, 20); }
BENCHMARK(BM_StoreRankRareWord)->Unit(benchmark::kMillisecond);

// In every meeting's notes and almost every line: every line is scored, only twenty meetings are read.
void BM_StoreRankCommonWord(benchmark::State& state) { rankMeetings(state, support::kGeneratedCommonWord, 20); }
BENCHMARK(BM_StoreRankCommonWord)->Unit(benchmark::kMillisecond);

// The same, reading every ranked meeting.
void BM_StoreRankCommonWordAllMeetings(benchmark::State& state) {
  rankMeetings(state, support::kGeneratedCommonWord, BenchmarkArchive::meetings);
}
BENCHMARK(BM_StoreRankCommonWordAllMeetings)->Unit(benchmark::kMillisecond);

// The line-score statement alone, each row only stepped over: what SQLite costs of the ranking above.
void BM_StoreLineScoresStatementCommonWord(benchmark::State& state) {
  const Store store = openArchive(state);
  const std::string pattern(support::kGeneratedCommonWord);
  std::int64_t rows = 0;
  for (auto _ : state) {
    rows = 0;
    store.db().read([&](const vorn::db::Connection& connection) {
      connection.forEachRow(
          "SELECT l.meetingId AS id, bm25(transcriptLineFts) AS score\n"
          "FROM transcriptLineFts CROSS JOIN transcriptLine l ON l.id = transcriptLineFts.rowid\n"
          "WHERE transcriptLineFts MATCH ?",
          {pattern}, [&](const vorn::db::Row&) { ++rows; });
    });
  }
  state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_StoreLineScoresStatementCommonWord)->Unit(benchmark::kMillisecond);

void BM_StoreSearchRareWord(benchmark::State& state) { searchMeetings(state, support::kGeneratedRareWord); }
BENCHMARK(BM_StoreSearchRareWord)->Unit(benchmark::kMillisecond);

// No limit: every meeting comes back, decoded.
void BM_StoreSearchCommonWord(benchmark::State& state) { searchMeetings(state, support::kGeneratedCommonWord); }
BENCHMARK(BM_StoreSearchCommonWord)->Unit(benchmark::kMillisecond);

}  // namespace
