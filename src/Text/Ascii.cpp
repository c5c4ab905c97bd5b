// The byte-wise ASCII helpers.
#include "Text/Ascii.hpp"

#include <cstdint>
#include <cstring>

namespace vorn::text {

std::size_t asciiRunLength(std::string_view bytes, std::size_t from) {
  // Thirty-two, then eight bytes at a time: long stored texts are checked on every read.
  constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
  std::size_t i = from;
  for (std::uint64_t words[4]; i + sizeof words <= bytes.size(); i += sizeof words) {
    std::memcpy(words, bytes.data() + i, sizeof words);
    if (((words[0] | words[1] | words[2] | words[3]) & kHighBits) != 0) break;
  }
  for (std::uint64_t word = 0; i + sizeof word <= bytes.size(); i += sizeof word) {
    std::memcpy(&word, bytes.data() + i, sizeof word);
    if ((word & kHighBits) != 0) break;
  }
  while (i < bytes.size() && isAscii(bytes[i])) ++i;
  return i - from;
}

bool isAscii(std::string_view bytes) { return asciiRunLength(bytes) == bytes.size(); }

void lowerAsciiInPlace(std::string& bytes) {
  for (char& byte : bytes) byte = asciiLowered(byte);
}

}  // namespace vorn::text
