// Unicode helpers over UTF-8 texts: blanks and trimming, repair, equivalence, graphemes, lower-casing.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vorn::text {

// U+0009 and every space separator (general category Zs).
bool isBlank(char32_t codePoint);
// The blanks plus U+000A to U+000D, U+0085, U+2028 and U+2029.
bool isWhiteSpaceOrLineBreak(char32_t codePoint);
// The Unicode White_Space property.
bool isWhiteSpaceProperty(char32_t codePoint);

// A set of code points, told by a test of membership.
using CodePointSet = bool (*)(char32_t codePoint);

// Returns the text without the code points of `drop` at either end; ill-formed bytes belong to no set.
std::string_view trimmed(std::string_view utf8, CodePointSet drop);
// Removes blanks from both ends.
std::string trimBlanks(std::string_view utf8);
// Removes white space and line breaks from both ends.
std::string trimWhiteSpaceAndLineBreaks(std::string_view utf8);
// True when the text holds only blanks (or nothing).
bool isBlankOnly(std::string_view utf8);

// Whether the bytes are well-formed UTF-8.
bool isValidUtf8(std::string_view bytes);
// Replaces every ill-formed UTF-8 sequence with U+FFFD.
std::string repairUtf8(std::string_view bytes);

// Whether two texts are canonically equivalent.
bool canonicallyEqual(std::string_view a, std::string_view b);
// The text in normalisation form C: equal exactly for canonically equivalent texts, and ordered by code point
// when compared as bytes. Ill-formed bytes are returned unchanged.
std::string canonicalForm(std::string_view utf8);

// Splits a well-formed UTF-8 text into its user-perceived characters (grapheme clusters).
std::vector<std::string_view> graphemes(std::string_view utf8);
std::size_t graphemeCount(std::string_view utf8);

// Full Unicode lower-casing, independent of the user's locale.
std::string lowercased(std::string_view utf8);

}  // namespace vorn::text
