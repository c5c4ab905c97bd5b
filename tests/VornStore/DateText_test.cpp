// Tests of the stored date text: writing in UTC to the millisecond, and reading by its grammar.
#include "VornStore/DateText.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

namespace vorn {
namespace {

// Text is written in UTC, rounded to the nearest millisecond, with carries into seconds and days.
// For example, 0.9996 s becomes 00:00:01.000, and -0.0006 s becomes -0.001 s, which is 1969-12-31
// 23:59:59.999. Date{0} is 2001-01-01, and NaN is written as that date. Years past 9999 take five
// digits, and the year before year 1 is written as 0001 again.
TEST(DateText, writesUtcToTheNearestMillisecond) {
  struct Case {
    Date date;
    std::string text;
  };
  const Case cases[] = {
      {Date::fromUnixSeconds(0), "1970-01-01 00:00:00.000"},
      {Date{0}, "2001-01-01 00:00:00.000"},
      {Date::fromUnixSeconds(1709647629.123), "2024-03-05 14:07:09.123"},
      // Next midnight less 0.001 s is the last millisecond of the day.
      {Date{Date::fromUnixSeconds(1794614400).sinceReferenceDate - 0.001}, "2026-11-13 23:59:59.999"},
      {Date::fromUnixSeconds(0.0004), "1970-01-01 00:00:00.000"},
      {Date::fromUnixSeconds(0.0006), "1970-01-01 00:00:00.001"},
      {Date::fromUnixSeconds(0.9996), "1970-01-01 00:00:01.000"},
      {Date::fromUnixSeconds(86399.9996), "1970-01-02 00:00:00.000"},
      {Date::fromUnixSeconds(-0.0004), "1970-01-01 00:00:00.000"},
      {Date::fromUnixSeconds(-0.0006), "1969-12-31 23:59:59.999"},
      {Date::fromUnixSeconds(-0.001), "1969-12-31 23:59:59.999"},
      {Date::fromUnixSeconds(-1), "1969-12-31 23:59:59.000"},
      {Date::fromUnixSeconds(-2208988800), "1900-01-01 00:00:00.000"},
      {Date::fromUnixSeconds(951782400), "2000-02-29 00:00:00.000"},
      {Date::fromUnixSeconds(4107542400), "2100-03-01 00:00:00.000"},
      {Date::fromUnixSeconds(-11670998400), "1600-02-29 00:00:00.000"},
      {Date::fromUnixSeconds(253402300799.999), "9999-12-31 23:59:59.999"},
      {Date::fromUnixSeconds(253402300800), "10000-01-01 00:00:00.000"},
      {Date::fromUnixSeconds(-62135596800), "0001-01-01 00:00:00.000"},
      // Year of the era, as the "yyyy" pattern has it: 1 BC is year 1 again.
      {Date::fromUnixSeconds(-62135683200), "0001-12-31 00:00:00.000"},
      {Date{std::numeric_limits<double>::quiet_NaN()}, "2001-01-01 00:00:00.000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(writeDateText(c.date), c.text);
  }
}

// Infinite and huge values must still produce some text rather than overflow.
TEST(DateText, writesFarDatesWithoutOverflow) {
  for (double seconds : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(), 1e300}) {
    EXPECT_FALSE(writeDateText(Date{seconds}).empty());
  }
}

// A date may stand alone, or be followed by T or a space and HH:MM, then optional :SS, a fraction
// and Z or ±HH:MM. A fraction is cut to milliseconds, not rounded: .1239 reads as .123. For
// example, 14:07+02:00 is 12:07 UTC, so 1709647620 − 7200 = 1709640420. Out-of-range parts carry
// over: hour 25 on 03-05 becomes 01:00 on 03-06, which is 1709596800 + 86400 + 3600 = 1709686800.
TEST(DateText, readsTheGrammar) {
  struct Case {
    std::string text;
    double unixSeconds;
  };
  const Case cases[] = {
      {"1970-01-01", 0},
      {"1970-01-01T00:00:00Z", 0},
      {"1970-01-01 00:00:00.000", 0},
      {"2024-03-05", 1709596800},
      {"2024-03-05T14:07", 1709647620},
      {"2024-03-05 14:07:09", 1709647629},
      {"2024-03-05 14:07:09.5", 1709647629.5},
      {"2024-03-05 14:07:09.12", 1709647629.12},
      {"2024-03-05 14:07:09.123", 1709647629.123},
      {"2024-03-05 14:07:09.123456", 1709647629.123},
      {"2024-03-05 14:07:09.1239", 1709647629.123},
      {"2024-03-05 14:07+02:00", 1709640420},
      {"2024-03-05 14:07-05:30", 1709667420},
      {"2024-03-05T14:07Z", 1709647620},
      {"2024-03-05 14:07:09Z", 1709647629},
      {"2024-03-05 14:07:09.5+01:00", 1709644029.5},
      {"1969-12-31 23:59:59.999", -0.001},
      {"1900-01-01", -2208988800},
      {"1600-02-29", -11670998400},
      // Parts outside their ranges carry over.
      {"2024-13-01", 1735689600},
      {"2024-00-10", 1702166400},
      {"2024-02-30", 1709251200},
      {"2024-01-00", 1703980800},
      {"2024-03-05 25:00", 1709686800},
      {"2024-03-05 10:00+99:00", 1709276400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<Date> date = parseDateText(c.text);
    ASSERT_TRUE(date.has_value());
    EXPECT_NEAR(date->unixSeconds(), c.unixSeconds, 1e-6);
  }
}

// Each part needs its full digit count. The texts also show that spaces, a lowercase t or z, an
// offset without its colon or minutes, a zone after a bare date, a comma or empty fraction, and
// trailing text are all refused.
TEST(DateText, refusesWhatIsNoDate) {
  const char* const texts[] = {
      "",
      "2024",
      "2024-3-5",
      " 2024-03-05",
      "2024-03-05 ",
      "14:07",
      "14:07:09",
      "2024-03-05T",
      "2024-03-05x14:07",
      "2024-03-05t14:07",
      "2024-03-05  14:07",
      "2024-03-05 14",
      "2024-03-05 14:7",
      "2024-03-05 14:07:",
      "2024-03-05 14:07:9",
      "2024-03-05 14:07.5",
      "2024-03-05 14:07:09.",
      "2024-03-05 14:07:09,5",
      "2024-03-05 14:07:09.5Zx",
      "2024-03-05 14:07z",
      "2024-03-05 14:07+0200",
      "2024-03-05 14:07+02",
      "2024-03-05 14:07+02:0",
      "2024-03-05Z",
      "2024-03-05+01:00",
      "2024/03/05",
      "+024-03-05",
      "\xEF\xBC\x92\xEF\xBC\x90\xEF\xBC\x92\xEF\xBC\x94-03-05",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(parseDateText(text).has_value());
  }
}

TEST(DateText, writtenTextReadsBackAsTheSameMillisecond) {
  // 978307200 is the Unix time of Date{0}, so the reference date also survives a round trip.
  for (double unixSeconds : {0.0, -0.001, 1709647629.123, -2208988800.5, 253402300799.999, 978307200.0}) {
    SCOPED_TRACE(unixSeconds);
    const Date date = Date::fromUnixSeconds(unixSeconds);
    const std::optional<Date> read = parseDateText(writeDateText(date));
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(writeDateText(*read), writeDateText(date));
    EXPECT_NEAR(read->unixSeconds(), unixSeconds, 1e-6);
  }
  EXPECT_EQ(parseDateText("1970-01-01 00:00:00.000"), Date::fromUnixSeconds(0));
}

}  // namespace
}  // namespace vorn
