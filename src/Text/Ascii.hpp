// ASCII rules on bytes: the all-ASCII test and folding ASCII capitals, every other byte left alone.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vorn::text {

constexpr bool isAscii(char byte) { return static_cast<unsigned char>(byte) < 0x80; }
constexpr bool isAsciiDigit(char byte) { return byte >= '0' && byte <= '9'; }
constexpr bool isAsciiLetter(char byte) { return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z'); }
constexpr char asciiLowered(char byte) {
  return (byte >= 'A' && byte <= 'Z') ? static_cast<char>(byte - 'A' + 'a') : byte;
}

// The number of bytes below 0x80 from `from` on, up to the first byte that is not.
std::size_t asciiRunLength(std::string_view bytes, std::size_t from = 0);
// Whether every byte of the text is below 0x80.
bool isAscii(std::string_view bytes);
// Folds the ASCII capitals of the text to lower case in place.
void lowerAsciiInPlace(std::string& bytes);

}  // namespace vorn::text
