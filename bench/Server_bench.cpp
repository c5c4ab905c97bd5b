// Measures the server whole: ping throughput and per-tool latency through the built binary's pipes, and the
// same requests handed to MCPServer::handle in-process.
#include "VornMCP/MCPServer.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "BenchmarkArchive.hpp"
#include "BenchmarkToolCalls.hpp"
#include "ChildProcess.hpp"
#include "LineProcess.hpp"
#include "ServerHarness.hpp"
#include "TestSupport.hpp"
#include "VornMCP/MCPDates.hpp"
#include "VornMCP/MCPTools.hpp"
#include "VornMCP/MeetingLibrary.hpp"

namespace {

namespace support = vorn::testing;
using Clock = std::chrono::steady_clock;

constexpr int kPingLines = 200000;
const std::string kPing = R"({"jsonrpc":"2.0","id":7,"method":"ping"})";

// The server of this build folder: VORN_TEST_BINARY_DIR's when set, else the one beside this benchmark.
std::filesystem::path serverExecutable() {
  if (std::filesystem::path named = support::serverBinary(); !named.empty()) return named;
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  return self.parent_path().parent_path() / "src" / "vorn-mcp" / "vorn-mcp";
}

// The built server, or none after skipping the benchmark.
std::optional<std::filesystem::path> builtServer(benchmark::State& state) {
  const std::filesystem::path server = serverExecutable();
  if (!server.empty() && std::filesystem::exists(server)) return server;
  state.SkipWithError("the vorn-mcp binary is not built; set VORN_TEST_BINARY_DIR to the build folder");
  return std::nullopt;
}

std::vector<std::string> serverEnvironment(const support::TemporaryDirectory& home) {
  return {"HOME=" + home.path().string(), "TZ=UTC", "PATH=/usr/bin:/bin"};
}

struct Percentiles {
  double median = 0;
  double p90 = 0;
};

// The samples at 50 % and 90 % of their sorted order, in microseconds.
Percentiles percentiles(std::vector<double> samples) {
  std::sort(samples.begin(), samples.end());
  const auto rank = [&](double fraction) {
    const auto index = static_cast<std::size_t>(fraction * static_cast<double>(samples.size() - 1) + 0.5);
    return samples[index];
  };
  return {rank(0.5), rank(0.9)};
}

void reportLatency(benchmark::State& state, const std::vector<double>& samplesUs) {
  const Percentiles shown = percentiles(samplesUs);
  state.counters["median_us"] = shown.median;
  state.counters["p90_us"] = shown.p90;
}

// A tool reply that carries a result, not a JSON-RPC error nor a failed tool.
bool answered(const std::string& reply) {
  return reply.find("\"result\"") != std::string::npos && reply.find("\"isError\"") == std::string::npos;
}

// 200,000 pings piped into one server process; the time is the whole run, start to exit.
void BM_BinaryPingStream(benchmark::State& state) {
  const std::optional<std::filesystem::path> server = builtServer(state);
  if (!server) return;
  std::string input;
  input.reserve(static_cast<std::size_t>(kPingLines) * (kPing.size() + 1));
  for (int i = 0; i < kPingLines; ++i) input.append(kPing).push_back('\n');
  const support::TemporaryDirectory home;
  const support::ChildProcess::Options options{{server->string()}, serverEnvironment(home), std::nullopt};

  double seconds = 0;
  for (auto _ : state) {
    const auto started = Clock::now();
    const support::ProcessOutcome outcome = support::ChildProcess::run(*server, options, input);
    const double elapsed = std::chrono::duration<double>(Clock::now() - started).count();
    state.SetIterationTime(elapsed);
    seconds += elapsed;
    const auto replies = std::count(outcome.out.begin(), outcome.out.end(), '\n');
    if (replies != kPingLines || outcome.exitStatus != 0) {
      state.SkipWithError("the server did not answer every ping");
      return;
    }
  }
  state.counters["lines_per_s"] = static_cast<double>(kPingLines) * static_cast<double>(state.iterations()) / seconds;
}
BENCHMARK(BM_BinaryPingStream)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

vorn::MCPServer archiveServer() {
  const std::string path = support::BenchmarkArchive::shared().path().string();
  return vorn::MCPServer("bench", vorn::MCPTools(vorn::MCPDates("UTC")),
                         [path] { return vorn::MeetingLibrary::openReadOnly(path); });
}

void BM_HandlePing(benchmark::State& state) {
  const vorn::MCPServer server("bench", vorn::MCPTools(vorn::MCPDates("UTC")),
                               []() -> std::unique_ptr<vorn::MeetingLibrary> {
                                 throw std::logic_error("a ping opens no library");
                               });
  for (auto _ : state) benchmark::DoNotOptimize(server.handle(kPing));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HandlePing);

// Times one exchange per iteration and reports the median and p90; an unanswered request fails the run.
template <class Exchange>
void timeEachRequest(benchmark::State& state, Exchange&& exchange) {
  std::vector<double> samples;
  bool failed = false;
  for (auto _ : state) {
    const auto started = Clock::now();
    const std::optional<std::string> reply = exchange();
    const double elapsed = std::chrono::duration<double>(Clock::now() - started).count();
    state.SetIterationTime(elapsed);
    samples.push_back(elapsed * 1e6);
    failed = failed || !reply || !answered(*reply);
  }
  reportLatency(state, samples);
  if (failed) state.SkipWithError("a request failed");
}

// One request at a time over the pipes of one long-lived server: write the line, read the reply line.
void BM_BinaryLatency(benchmark::State& state, const std::string& request) {
  const std::optional<std::filesystem::path> server = builtServer(state);
  if (!server) return;
  const std::string database = support::BenchmarkArchive::shared().path().string();
  const support::TemporaryDirectory home;
  support::LineProcess process(*server, {server->string(), "--db", database}, serverEnvironment(home));
  // The first call pays for reading the file into the page cache and for ICU's data.
  if (!answered(process.exchange(request))) {
    state.SkipWithError("the request failed");
    return;
  }
  timeEachRequest(state, [&] { return std::optional<std::string>(process.exchange(request)); });
  if (process.finish() != 0) state.SkipWithError("the server did not exit cleanly");
}

// The same request handed to MCPServer::handle, which opens the library afresh just as the binary does.
void BM_HandleLatency(benchmark::State& state, const std::string& request) {
  const vorn::MCPServer server = archiveServer();
  if (const auto first = server.handle(request); !first || !answered(*first)) {
    state.SkipWithError("the request failed");
    return;
  }
  timeEachRequest(state, [&] { return server.handle(request); });
}

const bool registered = [] {
  struct Case {
    std::string label;
    std::string request;
    int samples;
  };
  std::vector<Case> cases{{"ping", kPing, 2000}};
  for (const support::BenchmarkToolCall& call : support::benchmarkToolCalls())
    cases.push_back({call.label, support::toolCallRequest(call), call.samples});
  for (const Case& each : cases) {
    benchmark::RegisterBenchmark(("BM_BinaryLatency/" + each.label).c_str(), BM_BinaryLatency, each.request)
        ->UseManualTime()
        ->Iterations(each.samples)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("BM_HandleLatency/" + each.label).c_str(), BM_HandleLatency, each.request)
        ->UseManualTime()
        ->Iterations(each.samples)
        ->Unit(benchmark::kMillisecond);
  }
  return true;
}();

}  // namespace
