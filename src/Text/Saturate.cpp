// Saturating a double into a 64-bit range.
#include "Text/Saturate.hpp"

#include <algorithm>
#include <cmath>

namespace vorn::text {

std::optional<std::int64_t> saturatedInt64(double value, std::int64_t lowest, std::int64_t highest) {
  if (std::isnan(value)) return std::nullopt;
  // Clamped to the whole range as a double first: only there is every bound exact.
  std::int64_t whole = std::numeric_limits<std::int64_t>::min();
  if (value >= kTwoTo63) {
    whole = std::numeric_limits<std::int64_t>::max();
  } else if (fitsInt64(value)) {
    whole = static_cast<std::int64_t>(value);
  }
  return std::clamp(whole, lowest, highest);
}

}  // namespace vorn::text
