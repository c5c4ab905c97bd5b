// JSON string escaping, eight bytes at a time through runs that need none: replies carry long transcripts.
#include "Text/JsonString.hpp"

#include <cstdint>
#include <cstring>

namespace vorn::text {

namespace {

// Multiplying a byte by kOnes repeats it in all eight lanes; kHighBits keeps the top bit of each
// lane.
constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

// Whether one of the eight bytes is below `bound` (at most 0x80).
constexpr bool hasByteBelow(std::uint64_t bytes, std::uint64_t bound) {
  // Subtracting `bound` from every lane borrows, and so sets the top bit, in a lane below it; `&
  // ~bytes` drops lanes whose own top bit was already set, and a borrow only spreads past a lane
  // that already qualifies.
  return ((bytes - kOnes * bound) & ~bytes & kHighBits) != 0;
}

// XOR turns lanes equal to `byte` into zero, which is then found as a lane below 1.
constexpr bool hasByte(std::uint64_t bytes, unsigned char byte) { return hasByteBelow(bytes ^ (kOnes * byte), 1); }

bool wordNeedsEscape(std::uint64_t word, Solidus solidus) {
  return hasByte(word, '"') || hasByte(word, '\\') || hasByteBelow(word, 0x20) ||
         (solidus == Solidus::escaped && hasByte(word, '/'));
}

bool byteNeedsEscape(unsigned char c, Solidus solidus) {
  return c < 0x20 || c == '"' || c == '\\' || (solidus == Solidus::escaped && c == '/');
}

void appendEscape(std::string& out, unsigned char c) {
  static constexpr char kHex[] = "0123456789abcdef";
  switch (c) {
    case '"': out += "\\\""; break;
    case '\\': out += "\\\\"; break;
    case '/': out += "\\/"; break;
    case '\b': out += "\\b"; break;
    case '\f': out += "\\f"; break;
    case '\n': out += "\\n"; break;
    case '\r': out += "\\r"; break;
    case '\t': out += "\\t"; break;
    default:
      out += "\\u00";
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0xF]);
  }
}

}  // namespace

void appendJsonString(std::string& out, std::string_view utf8, Solidus solidus) {
  out.reserve(out.size() + utf8.size() + 2);
  out.push_back('"');
  std::size_t start = 0;
  for (std::size_t i = 0; i < utf8.size();) {
    // A clean word of eight is skipped at once; otherwise, or in the last seven bytes, only byte i
    // is judged, and the next pass reloads a word from i + 1.
    if (std::uint64_t word = 0; i + sizeof word <= utf8.size()) {
      std::memcpy(&word, utf8.data() + i, sizeof word);
      if (!wordNeedsEscape(word, solidus)) {
        i += sizeof word;
        continue;
      }
    }
    const auto c = static_cast<unsigned char>(utf8[i]);
    if (!byteNeedsEscape(c, solidus)) {
      ++i;
      continue;
    }
    // The clean run since `start` goes out in one append before the escape.
    out.append(utf8.data() + start, i - start);
    appendEscape(out, c);
    start = ++i;
  }
  out.append(utf8.data() + start, utf8.size() - start);
  out.push_back('"');
}

}  // namespace vorn::text
