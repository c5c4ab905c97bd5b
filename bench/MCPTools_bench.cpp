// Measures whole tool calls on the shared generated archive, and the SQL that "search_meetings" runs beneath them.
#include "VornMCP/MCPTools.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "BenchmarkArchive.hpp"
#include "BenchmarkToolCalls.hpp"
#include "GeneratedArchive.hpp"
#include "VornMCP/MCPDates.hpp"
#include "VornMCP/MeetingLibrary.hpp"

namespace {

using vorn::MCPTools;
using vorn::MeetingLibrary;
namespace support = vorn::testing;
using Clock = std::chrono::steady_clock;

std::unique_ptr<MeetingLibrary> openArchive(benchmark::State& state) {
  const support::BenchmarkArchive& archive = support::BenchmarkArchive::shared();
  state.counters["generate_s"] = archive.secondsToGenerate();
  return MeetingLibrary::openReadOnly(archive.path().string());
}

// The meetings a "search_meetings" text lists: one summary line each, beginning "- ".
double listedMeetings(const std::string& text) {
  std::size_t count = text.starts_with("- ") ? 1 : 0;
  for (std::size_t at = text.find("\n- "); at != std::string::npos; at = text.find("\n- ", at + 1)) ++count;
  return static_cast<double>(count);
}

// One whole tool call on an open library: argument reading, the reads, and the text.
void BM_ToolCall(benchmark::State& state, const support::BenchmarkToolCall& call) {
  auto library = openArchive(state);
  const MCPTools tools(vorn::MCPDates("UTC"));
  const nlohmann::json arguments = nlohmann::json::parse(call.arguments);
  MCPTools::Result result;
  for (auto _ : state) {
    result = tools.call(call.tool, arguments, *library);
    benchmark::DoNotOptimize(result);
  }
  state.counters["text_kB"] = static_cast<double>(result.text.size()) / 1000;
  if (call.tool == "search_meetings") state.counters["meetings"] = listedMeetings(result.text);
  if (result.isError) state.SkipWithError(result.text.c_str());
}

// What "search_meetings" asks of the library for this query and limit, without reading arguments or writing text.
std::size_t searchSql(MeetingLibrary& library, const std::string& query, std::int64_t limit) {
  const std::vector<vorn::Meeting> meetings = library.search(query, limit);
  for (const vorn::Meeting& meeting : meetings) benchmark::DoNotOptimize(library.match(meeting.id, query));
  return meetings.size();
}

void BM_SearchSql(benchmark::State& state, std::string_view word) {
  auto library = openArchive(state);
  const std::string query(word);
  const std::int64_t limit = state.range(0);
  std::size_t found = 0;
  for (auto _ : state) found = searchSql(*library, query, limit);
  state.counters["meetings"] = static_cast<double>(found);
}

double median(std::vector<double> samples) {
  std::sort(samples.begin(), samples.end());
  return samples.empty() ? 0 : samples[samples.size() / 2];
}

// The tool call and its SQL alone, in turns within one run and each first every other time, so that load on the
// machine weighs on both alike; medians, so that one slow turn does not swing the ratio.
void BM_SearchToolOverSql(benchmark::State& state, std::string_view word) {
  auto library = openArchive(state);
  const MCPTools tools(vorn::MCPDates("UTC"));
  const std::string query(word);
  const std::int64_t limit = state.range(0);
  const nlohmann::json arguments = {{"query", query}, {"limit", limit}};
  const auto timeTool = [&] {
    const auto started = Clock::now();
    const bool failed = tools.call("search_meetings", arguments, *library).isError;
    return std::pair(std::chrono::duration<double, std::milli>(Clock::now() - started).count(), failed);
  };
  const auto timeSql = [&] {
    const auto started = Clock::now();
    benchmark::DoNotOptimize(searchSql(*library, query, limit));
    return std::chrono::duration<double, std::milli>(Clock::now() - started).count();
  };
  std::vector<double> toolMs, sqlMs, ratios;
  bool failed = false;
  for (auto _ : state) {
    const bool sqlFirst = toolMs.size() % 2 == 1;
    const double sqlBefore = sqlFirst ? timeSql() : 0;
    const auto [tool, toolFailed] = timeTool();
    const double sql = sqlFirst ? sqlBefore : timeSql();
    toolMs.push_back(tool);
    sqlMs.push_back(sql);
    ratios.push_back(tool / sql);
    failed = failed || toolFailed;
  }
  state.counters["tool_ms"] = median(toolMs);
  state.counters["sql_ms"] = median(sqlMs);
  state.counters["ratio"] = median(ratios);
  if (failed) state.SkipWithError("the tool call failed");
}

// The summary line alone, the text that both meeting lists repeat for every meeting they show.
void BM_ListItem(benchmark::State& state) {
  auto library = openArchive(state);
  const MCPTools tools(vorn::MCPDates("UTC"));
  const std::vector<vorn::Meeting> meetings = library->list(200, 0, std::nullopt, std::nullopt).meetings;
  for (auto _ : state)
    for (const vorn::Meeting& meeting : meetings) benchmark::DoNotOptimize(tools.listItem(meeting));
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(meetings.size()));
}
BENCHMARK(BM_ListItem)->Unit(benchmark::kMillisecond);

const bool registered = [] {
  for (const support::BenchmarkToolCall& call : support::benchmarkToolCalls())
    benchmark::RegisterBenchmark(("BM_ToolCall/" + call.label).c_str(), BM_ToolCall, call)
        ->Unit(benchmark::kMillisecond);
  return true;
}();

BENCHMARK_CAPTURE(BM_SearchSql, rare, support::kGeneratedRareWord)->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SearchSql, common, support::kGeneratedCommonWord)->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SearchToolOverSql, rare, support::kGeneratedRareWord)
    ->Arg(20)
    ->Arg(200)
    ->Unit(benchmark::kMillisecond);
// Each turn takes most of a second; a fixed count keeps the run short yet gives the medians something to choose from.
BENCHMARK_CAPTURE(BM_SearchToolOverSql, common, support::kGeneratedCommonWord)
    ->Arg(20)
    ->Arg(200)
    ->Iterations(9)
    ->Unit(benchmark::kMillisecond);

}  // namespace
