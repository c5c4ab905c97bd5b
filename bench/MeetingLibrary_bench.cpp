// Measures the library's queries on a generated archive of 3,000 meetings with 300 transcript lines each.
#include "VornMCP/MeetingLibrary.hpp"

#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "BenchmarkArchive.hpp"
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

// One "search_meetings" call: the search, then a match for every meeting found.
void searchAndMatch(benchmark::State& state, std::string_view word) {
  auto library = openArchive(state);
  const std::string query(word);
  std::size_t found = 0;
  for (auto _ : state) {
    const std::vector<vorn::Meeting> meetings = library->search(query, 20);
    for (const vorn::Meeting& meeting : meetings) benchmark::DoNotOptimize(library->match(meeting.id, query));
    found = meetings.size();
  }
  state.counters["meetings"] = static_cast<double>(found);
  if (found != 20) state.SkipWithError("expected twenty meetings");
}

void BM_SearchAndMatchRareWord(benchmark::State& state) { searchAndMatch(state, support::kGeneratedRareWord); }
BENCHMARK(BM_SearchAndMatchRareWord)->Unit(benchmark::kMillisecond);

void BM_SearchAndMatchCommonWord(benchmark::State& state) { searchAndMatch(state, support::kGeneratedCommonWord); }
BENCHMARK(BM_SearchAndMatchCommonWord)->Unit(benchmark::kMillisecond);

// A word all over the transcripts but absent from the notes: every match falls through to the transcript lines.
void BM_SearchAndMatchCommonSpokenWord(benchmark::State& state) {
  searchAndMatch(state, support::kGeneratedSpokenWord);
}
BENCHMARK(BM_SearchAndMatchCommonSpokenWord)->Unit(benchmark::kMillisecond);

// The twenty matches alone, for the spoken word.
void BM_MatchCommonSpokenWord(benchmark::State& state) {
  auto library = openArchive(state);
  const std::string query(support::kGeneratedSpokenWord);
  const std::vector<vorn::Meeting> meetings = library->search(query, 20);
  for (auto _ : state) {
    for (const vorn::Meeting& meeting : meetings) benchmark::DoNotOptimize(library->match(meeting.id, query));
  }
}
BENCHMARK(BM_MatchCommonSpokenWord)->Unit(benchmark::kMillisecond);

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
