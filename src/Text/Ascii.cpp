// The byte-wise ASCII helpers.
#include "Text/Ascii.hpp"

#include <algorithm>

namespace vorn::text {

bool isAscii(std::string_view bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](char byte) { return isAscii(byte); });
}

void lowerAsciiInPlace(std::string& bytes) {
  for (char& byte : bytes) byte = asciiLowered(byte);
}

}  // namespace vorn::text
