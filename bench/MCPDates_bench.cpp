// Measures showing a meeting's start, which every line of the meeting lists and every header does once.
#include "VornMCP/MCPDates.hpp"

#include <benchmark/benchmark.h>

namespace {

// 2026-11-13 13:05:00 UTC.
constexpr vorn::Date kMeetingStart = vorn::Date::fromUnixSeconds(1794575100);

void BM_Show(benchmark::State& state, const char* zone) {
  const vorn::MCPDates dates(zone);
  vorn::Date date = kMeetingStart;
  for (auto _ : state) {
    benchmark::DoNotOptimize(dates.show(date));
    date.sinceReferenceDate += 3600;
  }
}
BENCHMARK_CAPTURE(BM_Show, utc, "UTC");
BENCHMARK_CAPTURE(BM_Show, berlin, "Europe/Berlin");

void BM_BoundBareDay(benchmark::State& state) {
  const vorn::MCPDates dates("Europe/Berlin");
  for (auto _ : state) benchmark::DoNotOptimize(dates.bound("2026-11-13", true));
}
BENCHMARK(BM_BoundBareDay);

}  // namespace
