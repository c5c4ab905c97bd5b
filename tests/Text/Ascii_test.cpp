// Tests of the ASCII helpers: only bytes below 0x80 are ASCII, and only ASCII capitals fold.
#include "Text/Ascii.hpp"

#include <gtest/gtest.h>

#include <string>

namespace vorn::text {
namespace {

// Long texts are scanned in blocks of several bytes: the run must still end at the exact byte, from any start.
TEST(Ascii, runLengthEndsAtTheFirstNonAsciiByteWhereverItLies) {
  for (std::size_t position = 0; position < 80; ++position) {
    std::string text(96, 'a');
    text[position] = '\x80';
    for (std::size_t from = 0; from <= position && from < 12; ++from) {
      SCOPED_TRACE(testing::Message() << "non-ASCII at " << position << ", from " << from);
      EXPECT_EQ(asciiRunLength(text, from), position - from);
    }
    EXPECT_EQ(asciiRunLength(text, position + 1), text.size() - position - 1);
  }
  EXPECT_EQ(asciiRunLength(std::string(100, 'z')), 100u);
}

TEST(Ascii, allAsciiTestAndFolding) {
  struct Case {
    std::string input;
    bool ascii;
    std::string lowered;
  };
  const Case cases[] = {
      {"", true, ""},
      {"Hello, WORLD 42 @[`{", true, "hello, world 42 @[`{"},
      {std::string("A\0Z", 3), true, std::string("a\0z", 3)},
      {"\x7F", true, "\x7F"},
      {"\u00C9t\u00C9", false, "\u00C9t\u00C9"},
      {"Caf\xFF", false, "caf\xFF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(isAscii(c.input), c.ascii);
    std::string lowered = c.input;
    lowerAsciiInPlace(lowered);
    EXPECT_EQ(lowered, c.lowered);
  }
}

TEST(Ascii, characterClassesStopAtTheirEdges) {
  for (char byte : {'/', ':', '@', '[', '`', '{', '\x80', '\xFF'}) {
    SCOPED_TRACE(static_cast<int>(static_cast<unsigned char>(byte)));
    EXPECT_FALSE(isAsciiLetter(byte) || isAsciiDigit(byte));
    EXPECT_EQ(asciiLowered(byte), byte);
  }
  EXPECT_TRUE(isAsciiDigit('0') && isAsciiDigit('9'));
  EXPECT_TRUE(isAsciiLetter('a') && isAsciiLetter('z') && isAsciiLetter('A') && isAsciiLetter('Z'));
  EXPECT_EQ(asciiLowered('A'), 'a');
  EXPECT_EQ(asciiLowered('Z'), 'z');
}

}  // namespace
}  // namespace vorn::text
