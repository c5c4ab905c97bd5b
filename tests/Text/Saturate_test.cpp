// Tests of saturating doubles into 64-bit integers, at the range's edges and at narrower bounds.
#include "Text/Saturate.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

namespace vorn::text {
namespace {

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

TEST(Saturate, wholeRange) {
  struct Case {
    double value;
    std::optional<std::int64_t> expected;
    bool fits;
  };
  const Case cases[] = {
      {0.0, 0, true},
      {-0.0, 0, true},
      {2.9, 2, true},
      {-2.9, -2, true},
      {9223372036854774784.0, 9223372036854774784, true},  // the largest double below 2^63
      {kTwoTo63, kMax, false},
      {-kTwoTo63, kMin, true},
      {std::nextafter(-kTwoTo63, -kInfinity), kMin, false},
      {1e300, kMax, false},
      {-1e300, kMin, false},
      {kInfinity, kMax, false},
      {-kInfinity, kMin, false},
      {std::nan(""), std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(saturatedInt64(c.value), c.expected);
    EXPECT_EQ(fitsInt64(c.value), c.fits);
  }
}

TEST(Saturate, narrowerBoundsAreExactEvenWhereADoubleCannotHoldThem) {
  // 2^62 + 1 has no double of its own: 2^62 lies below it and must not be lifted onto it.
  constexpr std::int64_t oddBound = (std::int64_t{1} << 62) + 1;
  EXPECT_EQ(saturatedInt64(4611686018427387904.0, 0, oddBound), std::int64_t{1} << 62);
  EXPECT_EQ(saturatedInt64(1e19, 0, oddBound), oddBound);
  EXPECT_EQ(saturatedInt64(-5.5, 1, 200), 1);
  EXPECT_EQ(saturatedInt64(500.0, 1, 200), 200);
  EXPECT_EQ(saturatedInt64(-9.3e18, -9'200'000'000'000'000'000, 9'200'000'000'000'000'000),
            -9'200'000'000'000'000'000);
}

}  // namespace
}  // namespace vorn::text
