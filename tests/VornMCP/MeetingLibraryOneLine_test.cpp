// Excerpts as one line: runs of white space and line breaks become one space, both ends are trimmed.
#include "VornMCP/MeetingLibrary.hpp"

#include <gtest/gtest.h>

#include <string>

namespace vorn {
namespace {

// Non-ASCII spaces and separators such as U+00A0, U+2028 and U+3000 collapse like ASCII ones,
// while zero width space, the Mongolian vowel separator and the unit separator count as text and
// stay. The ellipsis that excerpts carry at cut ends is not white space either.
TEST(MeetingLibraryOneLine, collapsesWhiteSpaceByUserPerceivedCharacter) {
  const struct {
    const char* name;
    std::string text;
    std::string line;
  } cases[] = {
      {"empty", "", ""},
      {"plain", "plain words", "plain words"},
      {"tab", "a\tb", "a b"},
      {"line feeds", "a\n\n\nb", "a b"},
      {"CR LF", "a\r\nb", "a b"},
      {"lone CR", "a\rb", "a b"},
      {"vertical tab and form feed", "a\x0B" "b\x0C" "c", "a b c"},
      {"mixed ASCII run", "a \t\r\n  b", "a b"},
      {"leading and trailing", "  \t**budget** plan\n", "**budget** plan"},
      {"only white space", " \t\r\n ", ""},
      {"only non-ASCII white space", "\u3000\u00A0\u2028\u0085", ""},
      {"next line", "a\u0085b", "a b"},
      {"line separator", "a\u2028b", "a b"},
      {"paragraph separator", "a\u2029b", "a b"},
      {"no-break space", "a\u00A0b", "a b"},
      {"ideographic spaces", "a\u3000\u3000b", "a b"},
      {"em space and narrow no-break space", "a\u2003\u202Fb", "a b"},
      {"mixed run", "a \u00A0\t\u2029\u3000 b", "a b"},
      // One character that starts with a space is white space as a whole, mark and all.
      {"space with combining mark", "a \u0301b", "a b"},
      {"combining mark on a letter stays", "e\u0301  x", "e\u0301 x"},
      {"zero width space is no white space", "a\u200Bb", "a\u200Bb"},
      {"Mongolian vowel separator is no white space", "a\u180Eb", "a\u180Eb"},
      {"unit separator is no white space", "a\x1F" "b", "a\x1F" "b"},
      {"non-ASCII text", "Gr\u00FC\u00DFe\u2003aus\u00A0K\u00F6ln", "Gr\u00FC\u00DFe aus K\u00F6ln"},
      {"emoji with modifier", "\U0001F44D\U0001F3FD \n ok", "\U0001F44D\U0001F3FD ok"},
      {"ellipsis kept", "\u2026the **plan**\u2026", "\u2026the **plan**\u2026"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // oneLine is static, so no database is opened; the trace names the failing case.
    EXPECT_EQ(MeetingLibrary::oneLine(c.text), c.line);
  }
}

}  // namespace
}  // namespace vorn
