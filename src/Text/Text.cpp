// Unicode helpers over UTF-8 texts, built on ICU.
#include "Text/Text.hpp"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <cstdint>
#include <memory>
#include <stdexcept>

#include "Text/Ascii.hpp"

namespace vorn::text {
namespace {

constexpr char kReplacementCharacter[] = "\xEF\xBF\xBD";

icu::UnicodeString toUnicode(std::string_view utf8) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
}

std::string toUtf8(const icu::UnicodeString& text) {
  std::string out;
  text.toUTF8String(out);
  return out;
}

// A character break iterator is costly to build, so each thread keeps one.
icu::BreakIterator& characterBreaks() {
  // The lambda runs once per thread on first use; if it throws, the variable stays uninitialised
  // and the next call tries again.
  thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> made(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !made) throw std::runtime_error("ICU character break iterator unavailable");
    return made;
  }();
  return *iterator;
}

// ICU owns the returned instance; it is shared and never deleted here.
const icu::Normalizer2& nfc() {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* normalizer = icu::Normalizer2::getNFCInstance(status);
  if (U_FAILURE(status) || normalizer == nullptr) throw std::runtime_error("ICU NFC normalizer unavailable");
  return *normalizer;
}

}  // namespace

bool isBlank(char32_t codePoint) {
  return codePoint == U'\t' || u_charType(static_cast<UChar32>(codePoint)) == U_SPACE_SEPARATOR;
}

// U+000A to U+000D are LF, VT, FF and CR.
bool isWhiteSpaceOrLineBreak(char32_t codePoint) {
  return (codePoint >= 0x0A && codePoint <= 0x0D) || codePoint == 0x85 || codePoint == 0x2028 ||
         codePoint == 0x2029 || isBlank(codePoint);
}

bool isWhiteSpaceProperty(char32_t codePoint) {
  return u_hasBinaryProperty(static_cast<UChar32>(codePoint), UCHAR_WHITE_SPACE) != 0;
}

// Decodes forward from the start until a code point outside `drop` or an ill-formed sequence, then
// backward from the end down to `begin`, so the two scans never cross; the result is a view into
// `utf8`, which must outlive it. Example: tab, "x", space gives "x".
std::string_view trimmed(std::string_view utf8, CodePointSet drop) {
  const auto* s = reinterpret_cast<const uint8_t*>(utf8.data());
  const auto length = static_cast<int32_t>(utf8.size());
  int32_t begin = 0;
  while (begin < length) {
    int32_t next = begin;
    UChar32 c;
    U8_NEXT(s, next, length, c);
    if (c < 0 || !drop(static_cast<char32_t>(c))) break;
    begin = next;
  }
  int32_t end = length;
  while (end > begin) {
    int32_t previous = end;
    UChar32 c;
    U8_PREV(s, begin, previous, c);
    if (c < 0 || !drop(static_cast<char32_t>(c))) break;
    end = previous;
  }
  return utf8.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin));
}

std::string trimBlanks(std::string_view utf8) { return std::string(trimmed(utf8, isBlank)); }

std::string trimWhiteSpaceAndLineBreaks(std::string_view utf8) {
  return std::string(trimmed(utf8, isWhiteSpaceOrLineBreak));
}

// An empty text also counts as blank only.
bool isBlankOnly(std::string_view utf8) { return trimmed(utf8, isBlank).empty(); }

bool isValidUtf8(std::string_view bytes) {
  const auto* s = reinterpret_cast<const uint8_t*>(bytes.data());
  const auto length = static_cast<int32_t>(bytes.size());
  // Each pass skips an ASCII run quickly, then decodes one multi-byte sequence; a negative code
  // point means it is ill-formed.
  for (int32_t i = 0; i < length;) {
    i += static_cast<int32_t>(asciiRunLength(bytes, static_cast<std::size_t>(i)));
    if (i == length) break;
    UChar32 c;
    U8_NEXT(s, i, length, c);
    if (c < 0) return false;
  }
  return true;
}

std::string repairUtf8(std::string_view bytes) {
  // Well-formed input is copied without re-encoding.
  if (isValidUtf8(bytes)) return std::string(bytes);
  // U8_NEXT consumes one maximal subpart of an ill-formed sequence per step,
  // so each subpart becomes exactly one replacement character.
  const auto* s = reinterpret_cast<const uint8_t*>(bytes.data());
  const auto length = static_cast<int32_t>(bytes.size());
  std::string out;
  out.reserve(bytes.size() + 8);
  for (int32_t i = 0; i < length;) {
    const int32_t start = i;
    UChar32 c;
    U8_NEXT(s, i, length, c);
    // Example: "a\xFFb" gives a, one replacement character, b; well-formed sequences are copied
    // byte for byte.
    if (c < 0) {
      out += kReplacementCharacter;
    } else {
      out.append(bytes.data() + start, static_cast<std::size_t>(i - start));
    }
  }
  return out;
}

bool canonicallyEqual(std::string_view a, std::string_view b) {
  if (a == b) return true;
  // ASCII characters normalise to themselves, so two different all-ASCII texts cannot be
  // equivalent and ICU is skipped.
  if (isAscii(a) && isAscii(b)) return false;
  // Ill-formed bytes are no characters to normalise: two such texts are equal only byte for byte.
  if (!isValidUtf8(a) || !isValidUtf8(b)) return false;
  const icu::Normalizer2& normalizer = nfc();
  // Both calls share `status`: ICU calls do nothing once it holds a failure, so one check covers
  // both. A precomposed é and an e with a combining acute accent compare equal here.
  UErrorCode status = U_ZERO_ERROR;
  const icu::UnicodeString left = normalizer.normalize(toUnicode(a), status);
  const icu::UnicodeString right = normalizer.normalize(toUnicode(b), status);
  if (U_FAILURE(status)) throw std::runtime_error("ICU normalization failed");
  return left == right;
}

std::string canonicalForm(std::string_view utf8) {
  // ASCII text is already in form C.
  if (isAscii(utf8) || !isValidUtf8(utf8)) return std::string(utf8);
  UErrorCode status = U_ZERO_ERROR;
  const icu::UnicodeString normalized = nfc().normalize(toUnicode(utf8), status);
  if (U_FAILURE(status)) throw std::runtime_error("ICU normalization failed");
  return toUtf8(normalized);
}

std::vector<std::string_view> graphemes(std::string_view utf8) {
  std::vector<std::string_view> pieces;
  // An empty text gives no pieces and leaves ICU untouched.
  if (utf8.empty()) return pieces;
  UErrorCode status = U_ZERO_ERROR;
  UText text = UTEXT_INITIALIZER;
  utext_openUTF8(&text, utf8.data(), static_cast<int64_t>(utf8.size()), &status);
  icu::BreakIterator& breaks = characterBreaks();
  breaks.setText(&text, status);
  if (U_FAILURE(status)) {
    utext_close(&text);
    throw std::runtime_error("ICU could not segment the text");
  }
  // Boundaries of a UTF-8 UText are byte offsets into the text itself.
  int32_t start = breaks.first();
  // first() is offset 0 and each next() boundary closes a piece: e with a combining accent, then
  // x, give pieces of three and one bytes.
  for (int32_t end = breaks.next(); end != icu::BreakIterator::DONE; start = end, end = breaks.next()) {
    pieces.push_back(utf8.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)));
  }
  utext_close(&text);
  return pieces;
}

std::size_t graphemeCount(std::string_view utf8) {
  // Example: "a\r\nb" has four bytes and three characters.
  if (isAscii(utf8)) {
    // In ASCII only CR LF joins two characters into one.
    std::size_t count = utf8.size();
    for (std::size_t i = 1; i < utf8.size(); ++i) {
      if (utf8[i - 1] == '\r' && utf8[i] == '\n') --count;
    }
    return count;
  }
  return graphemes(utf8).size();
}

std::string lowercased(std::string_view utf8) {
  // On ASCII, folding A to Z gives the same result as full lower-casing, so ICU is skipped; the
  // root locale keeps language rules such as the Turkish dotless i out.
  if (isAscii(utf8)) {
    std::string out(utf8);
    lowerAsciiInPlace(out);
    return out;
  }
  icu::UnicodeString text = toUnicode(utf8);
  text.toLower(icu::Locale::getRoot());
  return toUtf8(text);
}

}  // namespace vorn::text
