// The one generated archive that the benchmarks of a process share: made on first use, removed at exit.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "TestSupport.hpp"

namespace vorn::testing {

class BenchmarkArchive {
 public:
  static constexpr int meetings = 3000;
  static constexpr int linesPerMeeting = 300;
  static constexpr std::uint32_t seed = 20260301;

  // Generates the archive on the first call; later calls, from any benchmark, get the same file.
  static const BenchmarkArchive& shared();

  BenchmarkArchive(const BenchmarkArchive&) = delete;
  BenchmarkArchive& operator=(const BenchmarkArchive&) = delete;

  std::filesystem::path path() const { return directory_ / "vorn.sqlite"; }
  double secondsToGenerate() const { return secondsToGenerate_; }

 private:
  BenchmarkArchive();

  TemporaryDirectory directory_;
  double secondsToGenerate_ = 0;
};

}  // namespace vorn::testing
