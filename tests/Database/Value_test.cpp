// Tests of how column values and argument lists are rendered in error descriptions.
#include "Database/Value.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace vorn::db {
namespace {

// One rendering check: the name labels the case in failure output, and value.description() must
// equal expected.
struct RenderingCase {
  const char* name;
  Value value;
  const char* expected;
};

TEST(Value, rendersEveryKind) {
  // Reals render in the shortest form that reads back, so 3.0 loses its point, -0.0 keeps its sign
  // and 1/3 shows 16 digits. Text is double-quoted with backslash escapes, non-ASCII text passes
  // through, and blobs show only their size.
  const RenderingCase cases[] = {
      {"null", Value(), "NULL"},
      {"nullptr", Value(nullptr), "NULL"},
      {"zero", Value(0), "0"},
      {"negative", Value(-42), "-42"},
      {"largest integer", Value(std::numeric_limits<std::int64_t>::max()), "9223372036854775807"},
      {"smallest integer", Value(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808"},
      {"tenth", Value(0.1), "0.1"},
      {"one and a half", Value(1.5), "1.5"},
      {"whole real", Value(3.0), "3"},
      {"negative zero", Value(-0.0), "-0"},
      {"third", Value(1.0 / 3.0), "0.3333333333333333"},
      {"huge", Value(1e300), "1e+300"},
      {"tiny", Value(5e-324), "5e-324"},
      {"plain text", Value("hello"), "\"hello\""},
      {"empty text", Value(""), "\"\""},
      {"quotes", Value("say \"hi\""), "\"say \\\"hi\\\"\""},
      {"backslash", Value("a\\b"), "\"a\\\\b\""},
      {"line feed, return and tab", Value("a\nb\rc\td"), "\"a\\nb\\rc\\td\""},
      {"non-ASCII unchanged", Value("café 会議"), "\"café 会議\""},
      {"blob", Value(Blob{1, 2, 3}), "Data(3 bytes)"},
      {"empty blob", Value(Blob{}), "Data(0 bytes)"},
  };
  for (const RenderingCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.value.description(), c.expected);
  }
}

TEST(Value, escapesOtherControlCharactersWithABackslash) {
  // Only the shape is fixed: a backslash follows the "a", and the raw control byte is gone. The
  // exact escape form is left open.
  const std::string rendered = Value(std::string("a\x01z")).description();
  EXPECT_EQ(rendered.substr(0, 3), "\"a\\");
  EXPECT_EQ(rendered.find('\x01'), std::string::npos);
  EXPECT_EQ(rendered.substr(rendered.size() - 2), "z\"");
}

TEST(Value, realsReadBackAsTheSameDouble) {
  // The last literal has more digits than a double holds, so it stands for whichever double it
  // rounds to. That double must survive std::stod unchanged.
  for (double real : {0.1, 0.2 + 0.1, 123456.789, 1e-7, 2.5e21, -9007199254740993.0}) {
    SCOPED_TRACE(real);
    EXPECT_EQ(std::stod(Value(real).description()), real);
  }
}

TEST(Value, describesArgumentLists) {
  EXPECT_EQ(describeArguments({}), "[]");
  EXPECT_EQ(describeArguments({Value("x")}), "[\"x\"]");
  // Items are joined by ", ". The quoting keeps the comma inside "a, b" from reading as a
  // separator.
  EXPECT_EQ(describeArguments({Value(1), Value("a, b"), Value(), Value(2.5), Value(Blob{9})}),
            "[1, \"a, b\", NULL, 2.5, Data(1 bytes)]");
}

TEST(Value, comparesByKindAndContent) {
  EXPECT_EQ(Value(1), Value(std::int64_t{1}));
  // Equality compares kind as well as content: integer 1 is not real 1.0, and empty text is not
  // NULL.
  EXPECT_NE(Value(1), Value(1.0));
  EXPECT_NE(Value("1"), Value(1));
  EXPECT_TRUE(Value().isNull());
  EXPECT_FALSE(Value("").isNull());
}

}  // namespace
}  // namespace vorn::db
