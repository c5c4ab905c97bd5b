// Measures the library's queries on a generated archive of 3,000 meetings with 300 transcript lines each.
#include "VornMCP/MeetingLibrary.hpp"

#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "BenchmarkArchive.hpp"
#include "Fixtures.hpp"
#include "GeneratedArchive.hpp"

namespace {

using vorn::MeetingLibrary;
namespace support = vorn::testing;
using support::BenchmarkArchive;

// Opens a library on the archive that every benchmark of the run shares, as one tool call would.
std::unique_ptr<MeetingLibrary> openArchive(benchmark::State& state) {
  const BenchmarkArchive& archive = BenchmarkArchive::shared();
  state.counters["generate_s"] = archive.secondsToGenerate();
  return MeetingLibrary::openReadOnly(archive.path().string());
}

const std::string kMiddleId = support::generatedMeetingId(BenchmarkArchive::meetings / 2);

void BM_OpenReadOnly(benchmark::State& state) {
  openArchive(state);
  const std::string path = BenchmarkArchive::shared().path().string();
  for (auto _ : state) benchmark::DoNotOptimize(MeetingLibrary::openReadOnly(path));
}
BENCHMARK(BM_OpenReadOnly);

void BM_MeetingByExactId(benchmark::State& state) {
  auto library = openArchive(state);
  for (auto _ : state) benchmark::DoNotOptimize(library->meeting(kMiddleId));
  if (!library->meeting(kMiddleId)) state.SkipWithError("the meeting is missing");
}
BENCHMARK(BM_MeetingByExactId);

void BM_MeetingByIdInOtherCase(benchmark::State& state) {
  auto library = openArchive(state);
  std::string shouted = kMiddleId;
  for (char& c : shouted) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  for (auto _ : state) benchmark::DoNotOptimize(library->meeting(shouted));
  if (!library->meeting(shouted)) state.SkipWithError("the meeting is missing");
}
BENCHMARK(BM_MeetingByIdInOtherCase);

// One "search_meetings" call: the search, then the matches of every meeting found, as the tool asks for them.
void searchAndMatch(benchmark::State& state, std::string_view word) {
  auto library = openArchive(state);
  const std::string query(word);
  const auto limit = static_cast<std::int64_t>(state.range(0));
  std::size_t found = 0;
  for (auto _ : state) {
    const std::vector<std::string> ids = support::idsOf(library->search(query, limit));
    benchmark::DoNotOptimize(library->matches(ids, query));
    found = ids.size();
  }
  state.counters["meetings"] = static_cast<double>(found);
  if (found != static_cast<std::size_t>(limit)) state.SkipWithError("expected a full page of meetings");
}

void BM_SearchAndMatchRareWord(benchmark::State& state) { searchAndMatch(state, support::kGeneratedRareWord); }
BENCHMARK(BM_SearchAndMatchRareWord)->Arg(20)->Unit(benchmark::kMillisecond);

void BM_SearchAndMatchCommonWord(benchmark::State& state) { searchAndMatch(state, support::kGeneratedCommonWord); }
BENCHMARK(BM_SearchAndMatchCommonWord)->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond);

// A word all over the transcripts but absent from the notes: every match falls through to the transcript lines.
void BM_SearchAndMatchCommonSpokenWord(benchmark::State& state) {
  searchAndMatch(state, support::kGeneratedSpokenWord);
}
BENCHMARK(BM_SearchAndMatchCommonSpokenWord)->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond);

// The matches alone for the spoken word: all found meetings in one read and one walk over the word's hits...
void BM_MatchesCommonSpokenWord(benchmark::State& state) {
  auto library = openArchive(state);
  const std::string query(support::kGeneratedSpokenWord);
  const std::vector<std::string> ids = support::idsOf(library->search(query, state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(library->matches(ids, query));
}
BENCHMARK(BM_MatchesCommonSpokenWord)->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond);

// ...against one meeting at a time, each walk bounded by that meeting's own line ids; bm25 weighs the word over
// the whole table once per statement, which is what the single walk saves.
void BM_MatchOneByOneCommonSpokenWord(benchmark::State& state) {
  auto library = openArchive(state);
  const std::string query(support::kGeneratedSpokenWord);
  const std::vector<std::string> ids = support::idsOf(library->search(query, state.range(0)));
  for (auto _ : state) {
    for (const std::string& id : ids) benchmark::DoNotOptimize(library->match(id, query));
  }
}
BENCHMARK(BM_MatchOneByOneCommonSpokenWord)->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond);

// The search statement alone, for the spoken word: the bound the whole call is measured against.
void BM_SearchCommonSpokenWord(benchmark::State& state) {
  auto library = openArchive(state);
  const std::string query(support::kGeneratedSpokenWord);
  for (auto _ : state) benchmark::DoNotOptimize(library->search(query, state.range(0)));
}
BENCHMARK(BM_SearchCommonSpokenWord)->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond);

// The search statement alone, for the common word.
void BM_SearchCommonWord(benchmark::State& state) {
  auto library = openArchive(state);
  const std::string query(support::kGeneratedCommonWord);
  for (auto _ : state) benchmark::DoNotOptimize(library->search(query, 20));
}
BENCHMARK(BM_SearchCommonWord)->Unit(benchmark::kMillisecond);

void BM_ListFirstPage(benchmark::State& state) {
  auto library = openArchive(state);
  std::int64_t total = 0;
  for (auto _ : state) total = library->list(20, 0, std::nullopt, std::nullopt).total;
  if (total != BenchmarkArchive::meetings) state.SkipWithError("unexpected total");
}
BENCHMARK(BM_ListFirstPage);

void BM_TranscriptPage(benchmark::State& state) {
  auto library = openArchive(state);
  std::size_t lines = 0;
  for (auto _ : state) lines = library->transcript(kMiddleId, 0, 2000).lines.size();
  state.counters["lines"] = static_cast<double>(lines);
  if (lines != BenchmarkArchive::linesPerMeeting) state.SkipWithError("unexpected page size");
}
BENCHMARK(BM_TranscriptPage)->Unit(benchmark::kMillisecond);

}  // namespace
