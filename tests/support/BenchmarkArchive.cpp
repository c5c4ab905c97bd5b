// Generating takes tens of seconds, so every benchmark in the process reuses one file.
#include "BenchmarkArchive.hpp"

#include <chrono>

#include "GeneratedArchive.hpp"

namespace vorn::testing {

const BenchmarkArchive& BenchmarkArchive::shared() {
  static const BenchmarkArchive archive;
  return archive;
}

BenchmarkArchive::BenchmarkArchive() {
  const auto started = std::chrono::steady_clock::now();
  generateArchive(path(), meetings, linesPerMeeting, seed);
  secondsToGenerate_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

}  // namespace vorn::testing
