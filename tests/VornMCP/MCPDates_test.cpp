// Tests of date bounds and shown dates, each in a zone set explicitly.
#include "VornMCP/MCPDates.hpp"

#include <gtest/gtest.h>
#include <unicode/gregocal.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <limits>
#include <memory>
#include <random>

#include <string>

#include "TestSupport.hpp"
#include "VornMCP/MCPError.hpp"
#include "VornStore/DateText.hpp"

namespace vorn {
namespace {

// The bound as the stored UTC date text it is compared with.
std::string storedBound(const std::string& zone, const std::string& text, bool end) {
  // Turning the bound into stored text lets expected values read as UTC wall times with
  // milliseconds.
  return writeDateText(MCPDates(zone).bound(text, end));
}

std::string notADate(const std::string& text) {
  // The refusal message quotes the text unchanged, whitespace and newlines included.
  return "Not a date: " + text + ". Use a date like 2026-11-13 or an ISO 8601 time.";
}

struct BoundCase {
  std::string zone;
  std::string text;
  std::string lower;  // end false
  std::string upper;  // end true
};

void expectBounds(const BoundCase& c) {
  SCOPED_TRACE(c.zone + " | " + c.text);
  EXPECT_EQ(storedBound(c.zone, c.text, false), c.lower);
  EXPECT_EQ(storedBound(c.zone, c.text, true), c.upper);
}

TEST(MCPDates, bareDayIsTheWholeLocalDay) {
  // Berlin is UTC+1 in November and UTC+2 in July, so the local day starts at 23:00 or 22:00 UTC
  // on the day before. It ends one millisecond before the next local midnight. Surrounding spaces,
  // including ideographic and no-break ones, are trimmed, and "+2026-1-05" is accepted.
  const BoundCase cases[] = {
      {"UTC", "2026-11-13", "2026-11-13 00:00:00.000", "2026-11-13 23:59:59.999"},
      {"Europe/Berlin", "2026-11-13", "2026-11-12 23:00:00.000", "2026-11-13 22:59:59.999"},
      {"Europe/Berlin", "2026-07-01", "2026-06-30 22:00:00.000", "2026-07-01 21:59:59.999"},
      {"UTC", " \t2026-11-13\u3000\u00A0", "2026-11-13 00:00:00.000", "2026-11-13 23:59:59.999"},
      {"UTC", "+2026-1-05", "2026-01-05 00:00:00.000", "2026-01-05 23:59:59.999"},
      {"UTC", "2028-02-29", "2028-02-29 00:00:00.000", "2028-02-29 23:59:59.999"},
      {"UTC", "1500-01-01", "1500-01-01 00:00:00.000", "1500-01-01 23:59:59.999"},
  };
  for (const BoundCase& c : cases) expectBounds(c);
}

TEST(MCPDates, bareDayCarriesMonthsAndDaysOver) {
  // Months and days out of range roll over. February 30 of 2026 is two days past February 28,
  // giving March 2. Month 13 is January of the next year, month 0 is December of the year before,
  // and day 0 is the last day of the previous month.
  const BoundCase cases[] = {
      {"UTC", "2026-02-30", "2026-03-02 00:00:00.000", "2026-03-02 23:59:59.999"},
      {"UTC", "2026-13-01", "2027-01-01 00:00:00.000", "2027-01-01 23:59:59.999"},
      {"UTC", "2026-00-10", "2025-12-10 00:00:00.000", "2025-12-10 23:59:59.999"},
      {"UTC", "2026-01-32", "2026-02-01 00:00:00.000", "2026-02-01 23:59:59.999"},
      {"UTC", "2026-03-00", "2026-02-28 00:00:00.000", "2026-02-28 23:59:59.999"},
      {"Europe/Berlin", "2026-02-30", "2026-03-01 23:00:00.000", "2026-03-02 22:59:59.999"},
  };
  for (const BoundCase& c : cases) expectBounds(c);
}

TEST(MCPDates, bareDayCountsUserPerceivedCharactersAndDropsPiecesThatAreNoNumbers) {
  // Each text here is ten user-perceived characters after trimming, like 2026-11-13, while the
  // eight-character 2026-1-5 is refused further down.
  const BoundCase cases[] = {
      // Empty pieces and pieces that are no number are left out, not refused.
      {"UTC", "2026--1-13", "2026-01-13 00:00:00.000", "2026-01-13 23:59:59.999"},
      {"UTC", "x-2026-1-5", "2026-01-05 00:00:00.000", "2026-01-05 23:59:59.999"},
      // Ten characters, eleven code points: the accent joins its letter.
      {"UTC", "2026-1-5-e\u0301", "2026-01-05 00:00:00.000", "2026-01-05 23:59:59.999"},
  };
  for (const BoundCase& c : cases) expectBounds(c);
}

TEST(MCPDates, bareDayFollowsDaylightSavingTime) {
  struct Case {
    std::string zone;
    std::string day;
    std::string lower;
    double hours;
  };
  // hours is the length of the local day: 23 when clocks spring forward, 25 when they fall back.
  const Case cases[] = {
      {"Europe/Berlin", "2026-03-29", "2026-03-28 23:00:00.000", 23},
      {"Europe/Berlin", "2026-10-25", "2026-10-24 22:00:00.000", 25},
      {"Europe/Berlin", "2026-11-13", "2026-11-12 23:00:00.000", 24},
      // Midnight is skipped: the day starts at 01:00 and ends at the next midnight.
      {"America/Sao_Paulo", "2018-11-04", "2018-11-04 03:00:00.000", 23},
      {"America/Santiago", "2022-09-11", "2022-09-11 04:00:00.000", 23},
      // Midnight happens twice: the first one begins the day.
      {"America/Havana", "2026-11-01", "2026-11-01 04:00:00.000", 25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zone + " | " + c.day);
    const MCPDates dates(c.zone);
    const Date lower = dates.bound(c.day, false);
    const Date upper = dates.bound(c.day, true);
    EXPECT_EQ(writeDateText(lower), c.lower);
    // The upper bound is the day's last millisecond, so upper minus lower is the day's length less
    // 0.001 s; a 23-hour day gives 82799.999 seconds.
    EXPECT_NEAR(upper.sinceReferenceDate - lower.sinceReferenceDate, c.hours * 3600 - 0.001, 1e-6);
    EXPECT_EQ(writeDateText(upper).substr(19), ".999");
  }
  // On the day whose midnight is skipped, the 03:00 UTC lower bound shows as 01:00 local at
  // -02:00.
  EXPECT_EQ(MCPDates("America/Sao_Paulo").show(MCPDates("America/Sao_Paulo").bound("2018-11-04", false)),
            "2018-11-04 01:00 -02:00");
}

TEST(MCPDates, internetDateTimesAreInstantsInEveryZone) {
  struct Case {
    std::string text;
    std::string instant;
  };
  // Z or a numeric offset names one instant, so the zone must not change it. Fractions are kept to
  // milliseconds (.123456 gives .123), and -01:00 moves 23:30 into the next UTC day.
  const Case cases[] = {
      {"2026-11-13T10:00:00Z", "2026-11-13 10:00:00.000"},
      {"2026-11-13T10:00:00.250+01:00", "2026-11-13 09:00:00.250"},
      {"2026-11-13T10:00:00.123456-05:30", "2026-11-13 15:30:00.123"},
      {"2026-11-13T10:00:00.5Z", "2026-11-13 10:00:00.500"},
      {"2026-11-13T23:30:00-01:00", "2026-11-14 00:30:00.000"},
      {"  2026-11-13T10:00:00Z\t", "2026-11-13 10:00:00.000"},
  };
  for (const std::string zone : {"UTC", "Europe/Berlin", "America/Sao_Paulo"}) {
    for (const Case& c : cases) expectBounds({zone, c.text, c.instant, c.instant});
  }
}

TEST(MCPDates, localDateTimesAreWallClockTimesInTheZone) {
  // With no offset, a date and a time are read as wall-clock time in the zone, with T or one space
  // and with or without seconds, and both ends are that instant. Berlin 10:00 is 09:00 UTC in
  // November and 08:00 UTC in July. Berlin's 2026-03-29 02:30 does not exist, so it becomes 03:00
  // local, 01:00 UTC. On 2026-10-25, 02:30 occurs at +02:00 and again at +01:00; the later is
  // 01:30 UTC.
  const BoundCase cases[] = {
      {"UTC", "2026-11-13T10:00", "2026-11-13 10:00:00.000", "2026-11-13 10:00:00.000"},
      {"UTC", "2026-11-13T10:00:30", "2026-11-13 10:00:30.000", "2026-11-13 10:00:30.000"},
      {"UTC", "2026-11-13 10:00", "2026-11-13 10:00:00.000", "2026-11-13 10:00:00.000"},
      {"Europe/Berlin", "2026-11-13T10:00", "2026-11-13 09:00:00.000", "2026-11-13 09:00:00.000"},
      {"Europe/Berlin", "2026-11-13T10:00:00", "2026-11-13 09:00:00.000", "2026-11-13 09:00:00.000"},
      {"Europe/Berlin", "2026-11-13 10:00", "2026-11-13 09:00:00.000", "2026-11-13 09:00:00.000"},
      {"Europe/Berlin", "2026-07-01 10:00", "2026-07-01 08:00:00.000", "2026-07-01 08:00:00.000"},
      // A skipped wall time is the first moment after the gap; a repeated one its later occurrence.
      {"Europe/Berlin", "2026-03-29 02:30", "2026-03-29 01:00:00.000", "2026-03-29 01:00:00.000"},
      {"Europe/Berlin", "2026-10-25 02:30", "2026-10-25 01:30:00.000", "2026-10-25 01:30:00.000"},
  };
  for (const BoundCase& c : cases) expectBounds(c);
}

TEST(MCPDates, refusesWhatIsNoDateQuotingTheTextAsPassed) {
  // The refused texts include short dates, other separators, a trailing letter or fullwidth digit,
  // a newline at either end (unlike the Unicode spaces trimmed earlier), empty or blank text, a
  // bare time and words.
  const std::string texts[] = {
      "2026-1-5",
      "2026/11/13",
      "20261113",
      "2026-11-1x",
      "2026-11-13\n",
      "\n2026-11-13",
      "2026-11-130",
      "2026-11-1\uFF13",
      "",
      "   ",
      "14:07",
      "tomorrow",
      // Not the strict internet form, and no local pattern either.
      "2026-11-13T10:00Z",
      "2026-11-13t10:00:00z",
      "2026-11-13T10:00:00+0100",
      "2026-11-13T10:00:00.Z",
      "2026-11-13T25:00:00Z",
      "2026-02-30T10:00:00Z",
      "2026-11-13T10:00:00+24:00",
      // Local patterns match the whole text, with every field in its range.
      "2026-11-13 10:00:00",
      "2026-11-13 24:00",
      "2026-11-13 10:60",
      "2026-02-30 10:00",
      "2026-11-13 1:05",
      "2026-1-5 10:00",
      "2026-11-13  10:00",
      "02026-11-13 10:00",
      "\u0662\u0660\u0662\u0666-11-13 10:00",
  };
  // Every text is refused in every zone and for either end.
  for (const std::string zone : {"UTC", "Europe/Berlin"}) {
    for (const std::string& text : texts) {
      SCOPED_TRACE(zone + " | " + text);
      for (bool end : {false, true}) {
        EXPECT_THROW_MSG(MCPDates(zone).bound(text, end), MCPError, notADate(text));
      }
    }
  }
  // Messages spelled out in full show that notADate quotes the text untrimmed.
  EXPECT_THROW_MSG(MCPDates("UTC").bound("2026-11-13\n", true), MCPError,
                   "Not a date: 2026-11-13\n. Use a date like 2026-11-13 or an ISO 8601 time.");
  EXPECT_THROW_MSG(MCPDates("UTC").bound(" nope\t", false), MCPError,
                   "Not a date:  nope\t. Use a date like 2026-11-13 or an ISO 8601 time.");
}

TEST(MCPDates, showsTheMinuteWithTheZoneOffset) {
  struct Case {
    std::string zone;
    double unixSeconds;
    std::string shown;
  };
  // Seconds are floored to the minute, so 59.999 seconds past 14:05 still shows 14:05 and -0.001
  // shows 23:59 of the day before. Offsets carry a sign, hours and minutes, such as +05:30.
  const Case cases[] = {
      {"UTC", 1794578700, "2026-11-13 14:05 +00:00"},
      {"UTC", 1794578759.999, "2026-11-13 14:05 +00:00"},
      {"Europe/Berlin", 1794578700, "2026-11-13 15:05 +01:00"},
      {"Europe/Berlin", 1782900000, "2026-07-01 12:00 +02:00"},
      {"Asia/Kolkata", 1794578700, "2026-11-13 19:35 +05:30"},
      {"America/New_York", 1794578700, "2026-11-13 09:05 -05:00"},
      {"UTC", 0, "1970-01-01 00:00 +00:00"},
      {"UTC", -0.001, "1969-12-31 23:59 +00:00"},
      {"UTC", -14831769600, "1500-01-01 00:00 +00:00"},
      // An id that ICU does not know acts as UTC.
      {"Not/A_Zone", 1794578700, "2026-11-13 14:05 +00:00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zone + " | " + c.shown);
    EXPECT_EQ(MCPDates(c.zone).show(Date::fromUnixSeconds(c.unixSeconds)), c.shown);
  }
}

// The display as ICU's own "yyyy-MM-dd HH:mm xxx" formatter writes it, in a purely Gregorian calendar.
std::string shownByIcu(const std::string& zoneId, Date date) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zoneId)));
  const icu::Locale posix("en_US_POSIX");
  icu::GregorianCalendar calendar(*zone, posix, status);
  // The changeover is moved back by the int32 minimum count of days, given in milliseconds. That
  // puts it before every date used here, so all of them are Gregorian, as MCPDates shows them.
  calendar.setGregorianChange(static_cast<double>(std::numeric_limits<int32_t>::min()) * 86'400'000.0, status);
  icu::SimpleDateFormat format(icu::UnicodeString(u"yyyy-MM-dd HH:mm xxx"), posix, status);
  format.setCalendar(calendar);
  icu::UnicodeString shown;
  // ICU takes milliseconds since 1970, so the Unix seconds are multiplied by 1000.
  format.format(date.unixSeconds() * 1000.0, shown);
  std::string utf8;
  shown.toUTF8String(utf8);
  return utf8;
}

TEST(MCPDates, showsWhatIcuFormattersShowInZonesOfEveryOffsetKind) {
  // Half-hour and 45-minute offsets, negative ones, daylight-saving zones, and an offset with seconds (Monrovia).
  const std::string zones[] = {"UTC",           "Europe/Berlin",      "America/Sao_Paulo", "Asia/Kolkata",
                               "America/St_Johns", "Pacific/Chatham", "Africa/Monrovia",   "America/Los_Angeles"};
  // A fixed seed gives the same 2000 instants per zone on every run, so a failure can be
  // reproduced.
  std::mt19937_64 random(20261216);
  // From 1900 to 2100, plus the last millisecond before a minute turns.
  std::uniform_real_distribution<double> seconds(-2'208'988'800.0, 4'102'444'800.0);
  for (const std::string& zone : zones) {
    SCOPED_TRACE(zone);
    const MCPDates dates(zone);
    for (int i = 0; i < 2000; ++i) {
      // The first instant is half a millisecond short of a minute, and both formatters must place
      // it in the same minute.
      const Date date = Date::fromUnixSeconds(i == 0 ? 59.9995 : seconds(random));
      // ASSERT ends the run at the first mismatch instead of reporting up to 2000 failures per
      // zone.
      ASSERT_EQ(dates.show(date), shownByIcu(zone, date)) << writeDateText(date);
    }
  }
}

TEST(MCPDates, showsThePointInTimeThatABoundReads) {
  const MCPDates berlin("Europe/Berlin");
  // The upper bound of a Berlin day shows as 23:59 local, and 10:00Z shows as 11:00 at +01:00.
  EXPECT_EQ(berlin.show(berlin.bound("2026-11-13", false)), "2026-11-13 00:00 +01:00");
  EXPECT_EQ(berlin.show(berlin.bound("2026-11-13", true)), "2026-11-13 23:59 +01:00");
  EXPECT_EQ(berlin.show(berlin.bound("2026-11-13T10:00:00Z", false)), "2026-11-13 11:00 +01:00");
  EXPECT_EQ(berlin.timeZoneId(), "Europe/Berlin");
}

TEST(MCPDates, systemZoneIsUsable) {
  // The machine's zone varies, so only facts independent of it are checked: an instant given with
  // Z is unchanged, and the shown text has the same 23-character layout as the example.
  const MCPDates dates = MCPDates::systemCurrent();
  EXPECT_FALSE(dates.timeZoneId().empty());
  EXPECT_EQ(dates.bound("2026-11-13T10:00:00Z", true), parseDateText("2026-11-13 10:00:00.000"));
  EXPECT_EQ(dates.show(Date{0}).size(), std::string("2001-01-01 00:00 +00:00").size());
}

}  // namespace
}  // namespace vorn
