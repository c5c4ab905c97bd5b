// Date bounds and shown dates in the server's zone, on ICU's proleptic Gregorian calendar.
#include "VornMCP/MCPDates.hpp"

#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/parsepos.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <array>
#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "Text/Text.hpp"
#include "VornMCP/MCPError.hpp"

namespace vorn {
namespace {

constexpr double kReferenceDateUnixMilliseconds = kReferenceDateUnixSeconds * 1000.0;

Date dateFromUDate(UDate milliseconds) { return Date{(milliseconds - kReferenceDateUnixMilliseconds) / 1000.0}; }

UDate udateFromDate(Date date) { return date.sinceReferenceDate * 1000.0 + kReferenceDateUnixMilliseconds; }

const icu::Locale& posixLocale() {
  static const icu::Locale locale("en_US_POSIX");
  return locale;
}

std::string toUtf8(const icu::UnicodeString& text) {
  std::string out;
  text.toUTF8String(out);
  return out;
}

// The Gregorian calendar in the zone, Gregorian also before 1582 so that it agrees with the stored date text.
std::shared_ptr<const icu::GregorianCalendar> makeCalendar(const icu::TimeZone& zone) {
  UErrorCode status = U_ZERO_ERROR;
  auto calendar = std::make_shared<icu::GregorianCalendar>(zone, posixLocale(), status);
  calendar->setGregorianChange(static_cast<double>(std::numeric_limits<int32_t>::min()) * 86'400'000.0, status);
  if (U_FAILURE(status)) throw std::runtime_error("ICU could not make a Gregorian calendar");
  calendar->clear();
  return calendar;
}

// A fresh calendar for one use: the clone has the prototype's zone, locale data and settings.
std::unique_ptr<icu::GregorianCalendar> freshCalendar(const icu::GregorianCalendar& prototype) {
  return std::unique_ptr<icu::GregorianCalendar>(prototype.clone());
}

// An optional "+" and ASCII digits, within the 64-bit range.
std::optional<std::int64_t> decimalInteger(std::string_view piece) {
  if (!piece.empty() && piece.front() == '+') piece.remove_prefix(1);
  if (piece.empty()) return std::nullopt;
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
  if (error != std::errc() || end != piece.data() + piece.size() || value < 0) return std::nullopt;
  return value;
}

// The numbers among the "-"-separated pieces; pieces that are no number are left out.
std::vector<std::int64_t> dayNumbers(std::string_view text) {
  std::vector<std::int64_t> numbers;
  while (!text.empty()) {
    const std::size_t hyphen = text.find('-');
    const std::string_view piece = text.substr(0, hyphen);
    if (std::optional<std::int64_t> number = decimalInteger(piece)) numbers.push_back(*number);
    text = hyphen == std::string_view::npos ? std::string_view() : text.substr(hyphen + 1);
  }
  return numbers;
}

// Two decimal digits of 0 to 99; an offset has never more than 99 hours.
void appendTwoDigits(std::string& out, std::int64_t value) {
  out.push_back(static_cast<char>('0' + value / 10 % 10));
  out.push_back(static_cast<char>('0' + value % 10));
}

bool fitsInt32(std::int64_t value) {
  return value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max();
}

// The first moment of a day (or, for an upper bound, its last millisecond); none when the
// text is no bare day or the calendar cannot make that day.
std::optional<Date> readBareDay(std::string_view text, const icu::GregorianCalendar& prototype, bool end) {
  const std::vector<std::int64_t> numbers = dayNumbers(text);
  if (numbers.size() != 3 || text::graphemeCount(text) != 10) return std::nullopt;
  const std::int64_t year = numbers[0];
  const std::int64_t month = numbers[1] - 1;
  const std::int64_t day = numbers[2];
  if (!fitsInt32(year) || !fitsInt32(month) || !fitsInt32(day)) return std::nullopt;

  std::unique_ptr<icu::GregorianCalendar> calendar = freshCalendar(prototype);
  // Out-of-range months and days carry over; a midnight the zone skips becomes the first moment after it,
  // and of a midnight that happens twice the first one begins the day.
  calendar->setLenient(true);
  calendar->setSkippedWallTimeOption(UCAL_WALLTIME_NEXT_VALID);
  calendar->setRepeatedWallTimeOption(UCAL_WALLTIME_FIRST);
  const auto firstMoment = [&](std::int64_t dayOfMonth, UErrorCode& status) {
    calendar->clear();
    calendar->set(static_cast<int32_t>(year), static_cast<int32_t>(month), static_cast<int32_t>(dayOfMonth));
    return calendar->getTime(status);
  };
  UErrorCode status = U_ZERO_ERROR;
  const UDate start = firstMoment(day, status);
  if (U_FAILURE(status)) return std::nullopt;
  if (!end) return dateFromUDate(start);
  // The day ends where the next one begins: 23 or 25 hours on when daylight-saving time changes,
  // and never past the next day's first moment where a zone skips midnight.
  if (!fitsInt32(day + 1)) return std::nullopt;
  const UDate next = firstMoment(day + 1, status);
  if (U_FAILURE(status)) return std::nullopt;
  return Date{dateFromUDate(next).sinceReferenceDate - 0.001};
}

std::optional<int> digitsAt(std::string_view text, std::size_t position, std::size_t count) {
  if (position + count > text.size()) return std::nullopt;
  int value = 0;
  for (std::size_t i = position; i < position + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

int daysInMonth(int year, int month) {
  static constexpr std::array<int, 12> kDays{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[static_cast<std::size_t>(month - 1)];
}

// Reads yyyy-MM-ddTHH:mm:ss[.fraction](Z|±HH:mm), strictly: upper-case T and Z, a colon in the
// offset, every field in its range. A fraction may be there or not; its digits past the
// milliseconds are dropped.
std::optional<Date> readInternetDateTime(std::string_view text) {
  const std::optional<int> year = digitsAt(text, 0, 4);
  const std::optional<int> month = digitsAt(text, 5, 2);
  const std::optional<int> day = digitsAt(text, 8, 2);
  const std::optional<int> hour = digitsAt(text, 11, 2);
  const std::optional<int> minute = digitsAt(text, 14, 2);
  const std::optional<int> second = digitsAt(text, 17, 2);
  if (!year || !month || !day || !hour || !minute || !second) return std::nullopt;
  if (text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' || text[16] != ':') return std::nullopt;
  if (*month < 1 || *month > 12 || *day < 1 || *day > daysInMonth(*year, *month) || *hour > 23 || *minute > 59 ||
      *second > 59) {
    return std::nullopt;
  }
  std::size_t position = 19;
  if (position < text.size() && text[position] == '.') {
    const std::size_t fraction = ++position;
    while (position < text.size() && text[position] >= '0' && text[position] <= '9') ++position;
    if (position == fraction) return std::nullopt;
  }
  if (position >= text.size()) return std::nullopt;
  const std::string_view zone = text.substr(position);
  if (zone != "Z") {
    if (zone.size() != 6 || (zone[0] != '+' && zone[0] != '-') || zone[3] != ':') return std::nullopt;
    const std::optional<int> offsetHours = digitsAt(zone, 1, 2);
    const std::optional<int> offsetMinutes = digitsAt(zone, 4, 2);
    if (!offsetHours || !offsetMinutes || *offsetHours > 23 || *offsetMinutes > 59) return std::nullopt;
  }
  // This form is part of the stored date grammar, whose reader does the arithmetic.
  return parseDateText(text);
}

// Reads a wall-clock time in the zone by the first pattern that matches the whole text.
std::optional<Date> readLocalDateTime(std::string_view text, const icu::GregorianCalendar& prototype) {
  static constexpr std::array<const char16_t*, 3> kPatterns{u"yyyy-MM-dd'T'HH:mm:ss", u"yyyy-MM-dd'T'HH:mm",
                                                           u"yyyy-MM-dd HH:mm"};
  const icu::UnicodeString unicode =
      icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  for (const char16_t* pattern : kPatterns) {
    UErrorCode status = U_ZERO_ERROR;
    icu::SimpleDateFormat format(icu::UnicodeString(pattern), posixLocale(), status);
    if (U_FAILURE(status)) throw std::runtime_error("ICU could not make a date format");
    std::unique_ptr<icu::GregorianCalendar> calendar = freshCalendar(prototype);
    format.setCalendar(*calendar);
    format.setLenient(false);
    calendar->setLenient(false);
    calendar->clear();
    icu::ParsePosition position(0);
    format.parse(unicode, *calendar, position);
    if (position.getErrorIndex() >= 0 || position.getIndex() != unicode.length()) continue;

    // Only the pattern's own form counts. In UTC, where no wall time is skipped, fields out of
    // their ranges (hour 24, 30 February) fail, and the fields written back must give the text
    // again, which refuses short or padded fields, other digits and extra spaces.
    std::unique_ptr<icu::Calendar> probe(calendar->clone());
    probe->setTimeZone(*icu::TimeZone::getGMT());
    const UDate fields = probe->getTime(status);
    if (U_FAILURE(status)) continue;
    format.setTimeZone(*icu::TimeZone::getGMT());
    icu::UnicodeString written;
    format.format(fields, written);
    if (written != unicode) continue;
    // A wall time that the zone skips means the first moment after the gap; a repeated
    // one means its later occurrence.
    calendar->setLenient(true);
    calendar->setSkippedWallTimeOption(UCAL_WALLTIME_NEXT_VALID);
    const UDate at = calendar->getTime(status);
    if (U_FAILURE(status)) continue;
    return dateFromUDate(at);
  }
  return std::nullopt;
}

}  // namespace

MCPDates::MCPDates(std::string timeZoneId)
    : MCPDates(timeZoneId, std::shared_ptr<const icu::TimeZone>(icu::TimeZone::createTimeZone(
                               icu::UnicodeString::fromUTF8(icu::StringPiece(timeZoneId))))) {}

MCPDates::MCPDates(std::string timeZoneId, std::shared_ptr<const icu::TimeZone> zone)
    : timeZoneId_(std::move(timeZoneId)), zone_(std::move(zone)), calendar_(makeCalendar(*zone_)) {}

MCPDates MCPDates::systemCurrent() {
  // Keeps ICU's zone object itself: a host zone need not be one that its id can rebuild.
  std::shared_ptr<const icu::TimeZone> zone(icu::TimeZone::createDefault());
  icu::UnicodeString id;
  zone->getID(id);
  return MCPDates(toUtf8(id), std::move(zone));
}

Date MCPDates::bound(std::string_view text, bool end) const {
  const std::string trimmed = text::trimBlanks(text);
  if (std::optional<Date> day = readBareDay(trimmed, *calendar_, end)) return *day;
  if (std::optional<Date> instant = readInternetDateTime(trimmed)) return *instant;
  if (std::optional<Date> local = readLocalDateTime(trimmed, *calendar_)) return *local;
  throw MCPError("Not a date: " + std::string(text) + ". Use a date like 2026-11-13 or an ISO 8601 time.");
}

std::string MCPDates::show(Date date) const {
  // Written by hand from the zone's offset: an ICU formatter per meeting shown costs more than the SQL behind it.
  int32_t rawOffset = 0;
  int32_t daylightOffset = 0;
  UErrorCode status = U_ZERO_ERROR;
  zone_->getOffset(udateFromDate(date), false, rawOffset, daylightOffset, status);
  if (U_FAILURE(status)) rawOffset = daylightOffset = 0;
  const std::int64_t offset = std::int64_t{rawOffset} + daylightOffset;

  std::string shown;
  shown.reserve(sizeof "yyyy-MM-dd HH:mm +hh:mm");
  appendWallClockMinute(shown, date, offset);
  // "xxx": sign, hours and minutes of the offset; seconds of an offset are not shown.
  const std::int64_t offsetMinutes = (offset < 0 ? -offset : offset) / 60'000;
  shown.append(1, ' ').append(1, offset < 0 ? '-' : '+');
  appendTwoDigits(shown, offsetMinutes / 60);
  shown.push_back(':');
  appendTwoDigits(shown, offsetMinutes % 60);
  return shown;
}

}  // namespace vorn
