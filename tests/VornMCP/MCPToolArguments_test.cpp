// Tests of lenient argument reading, directly and through the defaults and clamps of each tool.
#include "VornMCP/MCPToolArguments.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>

#include "TestSupport.hpp"
#include "ToolsTestDatabase.hpp"
#include "VornMCP/MCPError.hpp"

namespace vorn {
namespace {

using nlohmann::json;
using testing::lastLine;
using testing::ToolsTestDatabase;

// The bounds at which out-of-range numbers saturate.
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

TEST(MCPToolArguments, integersComeFromEveryJsonNumberAndTrueFalse) {
  struct Case {
    const char* json;
    std::optional<std::int64_t> value;
  };
  // Fractions truncate toward zero (2.9 gives 2, -0.5 gives 0), true and false give 1 and 0,
  // integers or floats beyond the 64-bit range saturate at kMax or kMin, and strings, null, lists
  // and objects give nothing, even when the string holds digits.
  const Case cases[] = {
      {"0", 0},
      {"-5", -5},
      {"2.9", 2},
      {"-2.9", -2},
      {"1e3", 1000},
      {"-0.5", 0},
      {"true", 1},
      {"false", 0},
      {"9223372036854775807", kMax},
      {"-9223372036854775808", kMin},
      {"9223372036854775808", kMax},
      {"18446744073709551615", kMax},
      {"1e300", kMax},
      {"-1e300", kMin},
      {"9.3e18", kMax},
      {"-9.3e18", kMin},
      {"\"12\"", std::nullopt},
      {"null", std::nullopt},
      {"[12]", std::nullopt},
      {"{\"limit\": 12}", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MCPToolArguments::integer({{"n", json::parse(c.json)}}, "n"), c.value) << c.json;
  }
  EXPECT_EQ(MCPToolArguments::integer(json::object(), "n"), std::nullopt);
  // Keys are matched case-sensitively.
  EXPECT_EQ(MCPToolArguments::integer({{"N", 3}}, "n"), std::nullopt);
  // NaN gives nothing rather than a bound.
  EXPECT_EQ(MCPToolArguments::integer({{"n", std::numeric_limits<double>::quiet_NaN()}}, "n"), std::nullopt);
  // Arguments that are not an object have no members.
  for (const json& notAnObject : {json(nullptr), json(3), json("n"), json::array({"n", 3})})
    EXPECT_EQ(MCPToolArguments::integer(notAnObject, "n"), std::nullopt);
}

TEST(MCPToolArguments, textsAreTrimmedOfBlanksButNotLineBreaks) {
  struct Case {
    json value;
    std::optional<std::string> text;
  };
  // Trimming removes spaces, tabs and wider Unicode blanks but keeps carriage returns and line
  // feeds; a text that is empty after trimming, or a value that is not a string, gives nothing.
  const Case cases[] = {
      {" \tabc\u00A0\u3000", "abc"}, {"a b", "a b"},          {"\n", "\n"},          {" \r\n ", "\r\n"},
      {"", std::nullopt},           {" \t\u2003", std::nullopt}, {5, std::nullopt},   {true, std::nullopt},
      {nullptr, std::nullopt},      {json::array({"x"}), std::nullopt},                 {{{"x", 1}}, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MCPToolArguments::optionalString({{"k", c.value}}, "k"), c.text) << c.value.dump();
  }
  // string applies the same trimming but throws MCPError naming the key when nothing is left,
  // including when the arguments are not an object.
  EXPECT_EQ(MCPToolArguments::string({{"k", " v "}}, "k"), "v");
  EXPECT_THROW_MSG(MCPToolArguments::string({{"k", " "}}, "k"), MCPError, "\"k\" is required.");
  EXPECT_THROW_MSG(MCPToolArguments::string(json::array(), "query"), MCPError, "\"query\" is required.");
}

TEST(MCPToolArguments, idTextsOfEveryKindOfElement) {
  // Unlike optionalString, a blank string gives an empty text; numbers are written without
  // exponent or trailing ".0", -0.0 gives "0", and other kinds are written as compact JSON.
  const std::pair<json, std::string> cases[] = {
      {" \t6F1C ", "6F1C"},
      {"\n", "\n"},
      {"   ", ""},
      {42, "42"},
      {-7, "-7"},
      {json::parse("18446744073709551615"), "18446744073709551615"},
      {42.0, "42"},
      {-0.0, "0"},
      {1.5, "1.5"},
      {-2.25, "-2.25"},
      {1e-7, "0.0000001"},
      {1.5e20, "150000000000000000000"},
      {1e300, "1" + std::string(300, '0')},
      {123.456e-2, "1.23456"},
      {true, "true"},
      {nullptr, "null"},
      {json::object(), "{}"},
      {json::parse(R"({"a": [1, "b c"]})"), R"({"a":[1,"b c"]})"},
  };
  for (const auto& [element, text] : cases) EXPECT_EQ(MCPToolArguments::idText(element), text) << element.dump();
}

// 250 meetings, the newest of which ("m0") has 6000 transcript lines: enough to see every clamp.
class MCPToolsClamps : public ::testing::Test {
 protected:
  // Built once for the whole suite and freed in TearDownTestSuite; no test here writes to it.
  static void SetUpTestSuite() {
    database_ = std::make_unique<ToolsTestDatabase>("UTC");
    testing::addHourlyMeetings(*database_, 250);
    database_->inOneTransaction([] {
      // Only "m0" gets transcript lines, numbered 0 to 5999.
      for (int i = 0; i < 6000; ++i) database_->add(TranscriptLine(std::nullopt, "m0", Speaker::me, i, i, "line"));
    });
  }
  static void TearDownTestSuite() { database_.reset(); }

  static std::unique_ptr<ToolsTestDatabase> database_;
};

std::unique_ptr<ToolsTestDatabase> MCPToolsClamps::database_;

struct ClampCase {
  json value;
  std::int64_t meetingLimit;     // "limit" of "list_meetings" and "search_meetings"
  std::int64_t transcriptLimit;  // "limit" of "get_transcript"
  std::int64_t offset;           // "offset" of "list_meetings" and "get_transcript"
};

// Each row gives the value passed and what it becomes: a meeting limit clamped to 1..200 with
// default 20, a transcript limit clamped to 1..5000 with default 2000, and an offset clamped below
// at 0 with default 0; for example 9999 gives 200, 5000 and 9999.
const ClampCase clampCases[] = {
    {0, 1, 1, 0},
    {-5, 1, 1, 0},
    {false, 1, 1, 0},
    {true, 1, 1, 1},
    {2.9, 2, 2, 2},
    {-2.9, 1, 1, 0},
    {1000, 200, 1000, 1000},
    {1e3, 200, 1000, 1000},
    {9999, 200, 5000, 9999},
    {"12", 20, 2000, 0},
    {nullptr, 20, 2000, 0},
    {json::array({12}), 20, 2000, 0},
    {{{"limit", 12}}, 20, 2000, 0},
    {1e300, 200, 5000, kMax},
    {-1e300, 1, 1, 0},
    {json::parse("18446744073709551615"), 200, 5000, kMax},
    {json::parse("-9223372036854775808"), 1, 1, 0},
};

std::string n(std::int64_t value) { return std::to_string(value); }

TEST_F(MCPToolsClamps, listMeetings) {
  for (const ClampCase& c : clampCases) {
    SCOPED_TRACE(c.value.dump());
    // With 250 meetings, every limit up to 200 leaves more to fetch, so the footer's next offset
    // equals the limit used.
    EXPECT_EQ(lastLine(database_->text("list_meetings", {{"limit", c.value}})),
              "(meetings 1 to " + n(c.meetingLimit) + " of 250; call again with offset " + n(c.meetingLimit) +
                  " for more)");
    // With limit 1, an offset k below 250 shows meeting k + 1 alone; a larger one, such as 1000,
    // gives the past-the-end text naming that offset.
    EXPECT_EQ(lastLine(database_->text("list_meetings", {{"limit", 1}, {"offset", c.value}})),
              c.offset < 250 ? "(meetings " + n(c.offset + 1) + " to " + n(c.offset + 1) +
                                   " of 250; call again with offset " + n(c.offset + 1) + " for more)"
                             : "(offset " + n(c.offset) + " is past the end: 250 meetings match)");
  }
}

TEST_F(MCPToolsClamps, searchMeetings) {
  for (const ClampCase& c : clampCases) {
    SCOPED_TRACE(c.value.dump());
    const std::string text = database_->text("search_meetings", {{"query", "meeting"}, {"limit", c.value}});
    // Entries are lines starting with "- ": one at the very start of the text plus one after each
    // line break followed by "- ".
    std::int64_t entries = text.rfind("- ", 0) == 0 ? 1 : 0;
    for (std::size_t at = text.find("\n- "); at != std::string::npos; at = text.find("\n- ", at + 1)) ++entries;
    EXPECT_EQ(entries, c.meetingLimit);
  }
}

TEST_F(MCPToolsClamps, getTranscript) {
  for (const ClampCase& c : clampCases) {
    SCOPED_TRACE(c.value.dump());
    // 6000 lines exceed even the largest limit of 5000, so the footer always asks for another
    // call.
    EXPECT_EQ(lastLine(database_->text("get_transcript", {{"id", "m0"}, {"limit", c.value}})),
              "(lines 1 to " + n(c.transcriptLimit) + " of 6000; call again with offset " + n(c.transcriptLimit) +
                  " for more)");
    EXPECT_EQ(lastLine(database_->text("get_transcript", {{"id", "m0"}, {"limit", 1}, {"offset", c.value}})),
              c.offset < 6000 ? "(lines " + n(c.offset + 1) + " to " + n(c.offset + 1) +
                                    " of 6000; call again with offset " + n(c.offset + 1) + " for more)"
                              : "(offset " + n(c.offset) + " is past the end: the transcript has 6000 lines)");
  }
  // Offset 5999 with the default limit reaches the last line, which switches the footer to the
  // end-of-transcript form.
  EXPECT_EQ(lastLine(database_->text("get_transcript", {{"id", "m0"}, {"offset", 5999}})),
            "(end of transcript: lines 6000 to 6000 of 6000)");
}

}  // namespace
}  // namespace vorn
