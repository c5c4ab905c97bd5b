// Doubles into 64-bit integers without undefined casts: the range test and saturation.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>

namespace vorn::text {

// 2^63: the first double above the 64-bit range; -2^63 itself is still inside.
inline constexpr double kTwoTo63 = 9223372036854775808.0;

// Whether the whole part of `value` fits a 64-bit integer, so that casting it is defined; false for NaN.
constexpr bool fitsInt64(double value) { return value >= -kTwoTo63 && value < kTwoTo63; }

// Cuts `value` toward zero and clamps it to [lowest, highest]; none for NaN.
std::optional<std::int64_t> saturatedInt64(double value,
                                           std::int64_t lowest = std::numeric_limits<std::int64_t>::min(),
                                           std::int64_t highest = std::numeric_limits<std::int64_t>::max());

}  // namespace vorn::text
