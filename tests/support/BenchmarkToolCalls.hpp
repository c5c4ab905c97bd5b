// The tool calls that the benchmarks make on the shared generated archive, in-process and through the binary.
#pragma once

#include <string>
#include <vector>

namespace vorn::testing {

struct BenchmarkToolCall {
  // A short name for the benchmark ("search_rare_limit_20").
  std::string label;
  std::string tool;
  // The call's "arguments" object as compact JSON text.
  std::string arguments;
  // How many timed calls a latency benchmark takes; the slow searches take fewer.
  int samples = 0;
};

// list_meetings (default and limit 200), search_meetings (a rare and a very common word, limits 20 and 200),
// get_meeting, get_meetings of 20 ids and get_transcript with its default page.
std::vector<BenchmarkToolCall> benchmarkToolCalls();

// The "tools/call" request line for one call, with JSON-RPC id 1.
std::string toolCallRequest(const BenchmarkToolCall& call);

}  // namespace vorn::testing
