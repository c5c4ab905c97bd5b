// Measures writer and reader threads sharing one store on a WAL file: how many saves and reads they get
// through in a fixed time. Every thread works as fast as it can; the counters are per second of wall time.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "Fixtures.hpp"
#include "TestSupport.hpp"
#include "VornStore/Store.hpp"
#include "VornStore/VornPaths.hpp"

namespace {

using vorn::Store;
namespace support = vorn::testing;

constexpr auto kRunTime = std::chrono::seconds(3);
constexpr int kSeededMeetings = 200;

std::string seededId(int index) { return "seed-" + std::to_string(index); }

// Each writer saves new meetings of its own; each reader alternates a newest-first page and a lookup by id.
void BM_StoreThreads(benchmark::State& state) {
  const int writers = static_cast<int>(state.range(0));
  const int readers = static_cast<int>(state.range(1));
  for (auto _ : state) {
    const support::TemporaryDirectory directory;
    const Store store(vorn::VornPaths{directory.path() / "vorn"});
    for (int i = 0; i < kSeededMeetings; ++i)
      store.save(support::makeMeeting(seededId(i), "Seeded meeting " + std::to_string(i), "2026-11-13 13:05:00.000"));

    std::atomic<bool> stop = false;
    std::atomic<std::int64_t> writes = 0;
    std::atomic<std::int64_t> reads = 0;
    std::vector<std::thread> threads;
    for (int w = 0; w < writers; ++w) {
      threads.emplace_back([&, w] {
        for (int n = 0; !stop.load(std::memory_order_relaxed); ++n) {
          const std::string id = "w" + std::to_string(w) + "-" + std::to_string(n);
          store.save(support::makeMeeting(id, "Planning " + id, "2026-11-14 09:30:00.000"));
          writes.fetch_add(1, std::memory_order_relaxed);
        }
      });
    }
    for (int r = 0; r < readers; ++r) {
      threads.emplace_back([&, r] {
        for (int n = 0; !stop.load(std::memory_order_relaxed); ++n) {
          if (n % 2 == 0)
            benchmark::DoNotOptimize(store.recentMeetings(20));
          else
            benchmark::DoNotOptimize(store.meeting(seededId((n + r) % kSeededMeetings)));
          reads.fetch_add(1, std::memory_order_relaxed);
        }
      });
    }
    const auto started = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(kRunTime);
    stop = true;
    for (std::thread& thread : threads) thread.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    state.counters["writes/s"] = static_cast<double>(writes.load()) / seconds;
    state.counters["reads/s"] = static_cast<double>(reads.load()) / seconds;
  }
}
BENCHMARK(BM_StoreThreads)->Args({8, 6})->Args({1, 6})->Args({8, 0})->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
