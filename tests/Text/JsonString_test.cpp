// JSON string escaping: the characters that need an escape, wherever they fall in an eight-byte run.
#include "Text/JsonString.hpp"

#include <gtest/gtest.h>

#include <string>

namespace vorn::text {
namespace {

std::string json(std::string_view text, Solidus solidus = Solidus::plain) {
  // The leading "=" shows that appendJsonString appends to `out` rather than overwriting it.
  std::string out = "=";
  appendJsonString(out, text, solidus);
  return out;
}

TEST(JsonString, escapesQuotesReverseSolidusAndControlCharacters) {
  struct Case {
    std::string text;
    Solidus solidus;
    std::string expected;
  };
  const Case cases[] = {
      {"", Solidus::plain, R"(="")"},
      {"plain text, longer than eight bytes", Solidus::plain, R"(="plain text, longer than eight bytes")"},
      {"say \"hi\" \\ now", Solidus::plain, R"(="say \"hi\" \\ now")"},
      {std::string("\b\f\n\r\t\x01\x1f\0", 8), Solidus::plain, R"(="\b\f\n\r\t\u0001\u001f\u0000")"},
      {"a/b \x7f \xC3\xA9", Solidus::plain, "=\"a/b \x7f \xC3\xA9\""},
      {"a/b", Solidus::escaped, R"(="a\/b")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(json(c.text, c.solidus), c.expected);
  }
}

TEST(JsonString, findsAnEscapeAtEveryPositionOfALongRun) {
  // Twenty-four bytes make three eight-byte runs, so the one escape falls at every offset of every
  // run. For at = 5 the expected text is five x's, the escape, then eighteen x's.
  for (std::size_t at = 0; at < 24; ++at) {
    std::string text(24, 'x');
    text[at] = '\n';
    std::string expected = "=\"" + std::string(at, 'x') + "\\n" + std::string(23 - at, 'x') + "\"";
    EXPECT_EQ(json(text), expected) << at;
    text[at] = '/';
    expected = "=\"" + std::string(at, 'x') + "\\/" + std::string(23 - at, 'x') + "\"";
    EXPECT_EQ(json(text, Solidus::escaped), expected) << at;
  }
}

}  // namespace
}  // namespace vorn::text
