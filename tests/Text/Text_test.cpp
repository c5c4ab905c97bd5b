// Tests of the Unicode helpers: character sets, trimming, UTF-8 repair, equivalence, graphemes, lower-casing.
#include "Text/Text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorn::text {
namespace {

TEST(Text, characterSets) {
  struct Case {
    char32_t codePoint;
    bool blank;
    bool whiteSpaceOrLineBreak;
    bool whiteSpaceProperty;
  };
  // Blanks are horizontal spaces only. Line breaks such as \n, U+0085 and U+2028 count as white
  // space but not as blanks. Zero-width space U+200B, U+FEFF and U+180E fall outside every set.
  const Case cases[] = {
      {U'\t', true, true, true},       {U' ', true, true, true},        {0x00A0, true, true, true},
      {0x1680, true, true, true},      {0x2000, true, true, true},      {0x200A, true, true, true},
      {0x202F, true, true, true},      {0x205F, true, true, true},      {0x3000, true, true, true},
      {U'\n', false, true, true},      {0x000B, false, true, true},     {0x000C, false, true, true},
      {U'\r', false, true, true},      {0x0085, false, true, true},     {0x2028, false, true, true},
      {0x2029, false, true, true},     {0x200B, false, false, false},   {0xFEFF, false, false, false},
      {0x180E, false, false, false},   {0x001F, false, false, false},   {U'a', false, false, false},
      {0x0000, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "U+" << std::hex << static_cast<unsigned>(c.codePoint));
    EXPECT_EQ(isBlank(c.codePoint), c.blank);
    EXPECT_EQ(isWhiteSpaceOrLineBreak(c.codePoint), c.whiteSpaceOrLineBreak);
    EXPECT_EQ(isWhiteSpaceProperty(c.codePoint), c.whiteSpaceProperty);
  }
}

TEST(Text, trimmingRemovesOnlyTheNamedSetAtBothEnds) {
  struct Case {
    std::string input;
    std::string blanksTrimmed;
    std::string whiteSpaceTrimmed;
  };
  const Case cases[] = {
      {"", "", ""},
      {" \t ", "", ""},
      {" \t a  b \u3000", "a  b", "a  b"},
      {"\n a \n", "\n a \n", "a"},
      {"\u00A0x\u2029", "x\u2029", "x"},
      {"\r\n\u0085x y\u2028\t", "\r\n\u0085x y\u2028", "x y"},
      {"\u200Bx\u200B", "\u200Bx\u200B", "\u200Bx\u200B"},
      {" \xFF ", "\xFF", "\xFF"},
      {"\xC0\xA0x\xC0\xA0", "\xC0\xA0x\xC0\xA0", "\xC0\xA0x\xC0\xA0"},
      {"\u2003\u00E9\u2003", "\u00E9", "\u00E9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(trimBlanks(c.input), c.blanksTrimmed);
    EXPECT_EQ(trimWhiteSpaceAndLineBreaks(c.input), c.whiteSpaceTrimmed);
    // A text is blank-only exactly when trimming its blanks leaves nothing.
    EXPECT_EQ(isBlankOnly(c.input), c.blanksTrimmed.empty());
  }
}

TEST(Text, repairReplacesEachMaximalSubpartWithOneReplacementCharacter) {
  const std::string r = "\uFFFD";
  struct Case {
    std::string bytes;
    std::string repaired;
  };
  // Each maximal ill-formed run becomes one U+FFFD. A cut-off prefix such as "\xE2\x82" counts as
  // one run, while each byte that can never begin or continue a valid sequence gets its own
  // replacement.
  const Case cases[] = {
      {"abc", "abc"},
      {std::string("a\0b", 3), std::string("a\0b", 3)},
      {"\u00E9\u20AC\U0001F600", "\u00E9\u20AC\U0001F600"},
      {"\xC3", r},
      {"a\x80" "b", "a" + r + "b"},
      {"\xE2\x82", r},
      {"\xE2\x82x", r + "x"},
      {"\xF0\x9F\x98", r},
      {"\xC0\xAF", r + r},
      {"\xE0\x80\x80", r + r + r},
      {"\xED\xA0\x80", r + r + r},
      {"\xF4\x90\x80\x80", r + r + r + r},
      {"\xF5", r},
      {"\xFF\xFE", r + r},
      // The example of the Unicode Standard's chapter 3 (U+FFFD substitution of maximal subparts).
      {"\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64", "a" + r + r + r + "b" + r + "c" + r + r + "d"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.bytes));
    EXPECT_EQ(repairUtf8(c.bytes), c.repaired);
    // A text is valid exactly when repair leaves it unchanged.
    EXPECT_EQ(isValidUtf8(c.bytes), c.bytes == c.repaired);
  }
}

TEST(Text, canonicalEquivalence) {
  struct Case {
    std::string a;
    std::string b;
    bool equal;
  };
  // Canonical equivalence covers composed and decomposed forms, singletons like U+212B, reordered
  // combining marks and Hangul syllables against their jamo. Compatibility equivalents such as the
  // ligature U+FB01 or fullwidth U+FF21 stay distinct.
  const Case cases[] = {
      {"", "", true},
      {"abc", "abc", true},
      {"abc", "abd", false},
      {"caf\u00E9", "cafe\u0301", true},
      {"\u212B", "\u00C5", true},
      {"\u212A", "K", true},
      {"a\u0323\u0307", "a\u0307\u0323", true},
      {"e", "\u00E9", false},
      {"\uFB01", "fi", false},
      {"\uFF21", "A", false},
      {"\uAC00", "\u1100\u1161", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a + " / " + c.b);
    EXPECT_EQ(canonicallyEqual(c.a, c.b), c.equal);
    EXPECT_EQ(canonicallyEqual(c.b, c.a), c.equal);
    // Comparing both orders and both canonical forms checks that canonicallyEqual agrees with
    // comparing canonicalForm outputs.
    EXPECT_EQ(canonicalForm(c.a) == canonicalForm(c.b), c.equal);
  }
  // Composed forms order by code point: a decomposed e-acute sorts after f, not before it.
  EXPECT_EQ(canonicalForm("e\u0301"), "\u00E9");
  // canonicalForm composes, so the byte comparison sees U+00E9, which sorts after "f"; the
  // decomposed "e" would sort before it.
  EXPECT_GT(canonicalForm("e\u0301"), canonicalForm("f"));
  EXPECT_EQ(canonicalForm("\xFF" "e\u0301"), "\xFF" "e\u0301");  // ill-formed bytes stay as they are
}

TEST(Text, graphemesAreUserPerceivedCharacters) {
  struct Case {
    std::string text;
    std::vector<std::string> pieces;
  };
  // Pieces follow extended grapheme clusters. CR LF is one piece but LF CR is two, flags pair
  // their regional indicators two by two, a ZWJ family or a skin-tone modifier joins its emoji,
  // and L V T jamo form one syllable.
  const Case cases[] = {
      {"", {}},
      {"abc", {"a", "b", "c"}},
      {"a\r\nb", {"a", "\r\n", "b"}},
      {"\n\r", {"\n", "\r"}},
      {"e\u0301a", {"e\u0301", "a"}},
      {"\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7", {"\U0001F1E9\U0001F1EA", "\U0001F1EB\U0001F1F7"}},
      {"\U0001F468\u200D\U0001F469\u200D\U0001F467!", {"\U0001F468\u200D\U0001F469\u200D\U0001F467", "!"}},
      {"\U0001F44D\U0001F3FD", {"\U0001F44D\U0001F3FD"}},
      {"\u1100\u1161\u11A8", {"\u1100\u1161\u11A8"}},
      {"2026-11-13", {"2", "0", "2", "6", "-", "1", "1", "-", "1", "3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::vector<std::string_view> pieces = graphemes(c.text);
    EXPECT_EQ(std::vector<std::string>(pieces.begin(), pieces.end()), c.pieces);
    // graphemeCount must agree with the number of pieces graphemes() returns.
    EXPECT_EQ(graphemeCount(c.text), c.pieces.size());
  }
}

TEST(Text, lowerCasingIgnoresTheUserLocale) {
  struct Case {
    std::string text;
    std::string lower;
  };
  // Lower-casing never depends on locale: "I" gives plain "i", and U+0130 keeps its dot as a
  // combining U+0307.
  const Case cases[] = {
      {"CreatedAt", "createdat"},
      {"\u00C0\u00C9\u00CE", "\u00E0\u00E9\u00EE"},
      {"\u0130", "i\u0307"},
      {"I", "i"},
      {"\u03A3\u0391\u03A3", "\u03C3\u03B1\u03C2"},
      {"\u00DF", "\u00DF"},
      {"123-_ ", "123-_ "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(lowercased(c.text), c.lower);
  }
}

}  // namespace
}  // namespace vorn::text
