// The stored date text, written and read by hand: proleptic Gregorian calendar, UTC, milliseconds.
#include "VornStore/DateText.hpp"

#include <cmath>
#include <cstdint>

#include "Text/Saturate.hpp"

namespace vorn {
namespace {

constexpr std::int64_t kMillisecondsPerDay = 86'400'000;
constexpr std::int64_t kReferenceDateUnixMilliseconds = 978'307'200'000;
// Leaves room below the 64-bit limits for the epoch and zone offsets added later; about 292 million years
// either way.
constexpr std::int64_t kLargestMilliseconds = 9'200'000'000'000'000'000;
// The four-digit years of the text, as milliseconds since the reference date: 0001-01-01 00:00:00.000 and
// 9999-12-31 23:59:59.999.
constexpr double kFirstStorableMilliseconds = -63'113'904'000'000;
constexpr double kLastStorableMilliseconds = 252'423'993'599'999;

std::int64_t floorDivide(std::int64_t a, std::int64_t b) {
  const std::int64_t quotient = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? quotient - 1 : quotient;
}

// Days since 1970-01-01 of a civil date. Month and day may lie outside their
// ranges: they carry into the neighbouring months and years.
std::int64_t daysFromCivil(std::int64_t year, std::int64_t month, std::int64_t day) {
  const std::int64_t yearsCarried = floorDivide(month - 1, 12);
  year += yearsCarried;
  month -= yearsCarried * 12;
  if (month <= 2) year -= 1;
  const std::int64_t era = floorDivide(year, 400);
  const std::int64_t yearOfEra = year - era * 400;
  const std::int64_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5;
  const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146'097 + dayOfEra - 719'468 + (day - 1);
}

struct CivilDate {
  std::int64_t year;
  int month;
  int day;
};

CivilDate civilFromDays(std::int64_t days) {
  days += 719'468;
  const std::int64_t era = floorDivide(days, 146'097);
  const std::int64_t dayOfEra = days - era * 146'097;
  const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36'524 - dayOfEra / 146'096) / 365;
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const std::int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;
  const int day = static_cast<int>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
  const int month = static_cast<int>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
  return {yearOfEra + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

// Appends `value` in decimal, zero-padded to `width` digits.
void appendPadded(std::string& out, std::int64_t value, int width) {
  char digits[24];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0);
  for (int i = count; i < width; ++i) out += '0';
  while (count > 0) out += digits[--count];
}

// Whole milliseconds since the reference date, NaN as 0 and the far past and future capped.
std::int64_t referenceMilliseconds(double wholeMilliseconds) {
  return text::saturatedInt64(wholeMilliseconds, -kLargestMilliseconds, kLargestMilliseconds).value_or(0);
}

double roundedMilliseconds(Date date) { return std::round(date.sinceReferenceDate * 1000.0); }

std::int64_t roundedReferenceMilliseconds(Date date) { return referenceMilliseconds(roundedMilliseconds(date)); }

// Reads bytes of a text one by one; every reader fails rather than run past the end.
class Cursor {
 public:
  explicit Cursor(std::string_view text) : text_(text) {}

  bool atEnd() const { return position_ == text_.size(); }
  bool peek(char c) const { return position_ < text_.size() && text_[position_] == c; }

  bool skip(char c) {
    if (!peek(c)) return false;
    ++position_;
    return true;
  }

  bool digit(int& value) {
    if (position_ >= text_.size() || text_[position_] < '0' || text_[position_] > '9') return false;
    value = text_[position_++] - '0';
    return true;
  }

  // Reads exactly `count` digits as one number.
  bool number(int count, int& value) {
    value = 0;
    for (int i = 0; i < count; ++i) {
      int next = 0;
      if (!digit(next)) return false;
      value = value * 10 + next;
    }
    return true;
  }

 private:
  std::string_view text_;
  std::size_t position_ = 0;
};

struct TimeOfDay {
  std::int64_t milliseconds = 0;
  std::int64_t zoneOffsetMilliseconds = 0;
};

// Reads HH:mm[:ss[.fraction]][Z|±HH:mm] up to the end of the text.
std::optional<TimeOfDay> readTime(Cursor& cursor) {
  int hour = 0;
  int minute = 0;
  if (!cursor.number(2, hour) || !cursor.skip(':') || !cursor.number(2, minute)) return std::nullopt;
  int second = 0;
  int millisecond = 0;
  if (cursor.skip(':')) {
    if (!cursor.number(2, second)) return std::nullopt;
    if (cursor.skip('.')) {
      int digit = 0;
      if (!cursor.digit(digit)) return std::nullopt;
      // Tenths, hundredths and milliseconds count; finer digits are read and dropped.
      int scale = 100;
      do {
        millisecond += digit * scale;
        scale /= 10;
      } while (cursor.digit(digit));
    }
  }
  TimeOfDay time;
  time.milliseconds = ((std::int64_t{hour} * 60 + minute) * 60 + second) * 1000 + millisecond;
  const bool east = cursor.peek('+');
  if (!cursor.skip('Z') && (cursor.skip('+') || cursor.skip('-'))) {
    int offsetHours = 0;
    int offsetMinutes = 0;
    if (!cursor.number(2, offsetHours) || !cursor.skip(':') || !cursor.number(2, offsetMinutes)) {
      return std::nullopt;
    }
    time.zoneOffsetMilliseconds = (east ? 1 : -1) * (std::int64_t{offsetHours} * 60 + offsetMinutes) * 60'000;
  }
  if (!cursor.atEnd()) return std::nullopt;
  return time;
}

// Appends "yyyy-MM-dd HH:mm" of Unix milliseconds and returns the milliseconds left within that minute.
std::int64_t appendDateAndMinute(std::string& out, std::int64_t unixMilliseconds) {
  const std::int64_t days = floorDivide(unixMilliseconds, kMillisecondsPerDay);
  std::int64_t inDay = unixMilliseconds - days * kMillisecondsPerDay;
  const CivilDate civil = civilFromDays(days);
  // "yyyy" is the year of the era: 1 BC is written as year 1.
  appendPadded(out, civil.year > 0 ? civil.year : 1 - civil.year, 4);
  out += '-';
  appendPadded(out, civil.month, 2);
  out += '-';
  appendPadded(out, civil.day, 2);
  out += ' ';
  appendPadded(out, inDay / 3'600'000, 2);
  inDay %= 3'600'000;
  out += ':';
  appendPadded(out, inDay / 60'000, 2);
  return inDay % 60'000;
}

}  // namespace

std::string writeDateText(Date date) {
  std::string out;
  out.reserve(23);
  const std::int64_t inMinute =
      appendDateAndMinute(out, roundedReferenceMilliseconds(date) + kReferenceDateUnixMilliseconds);
  out += ':';
  appendPadded(out, inMinute / 1000, 2);
  out += '.';
  appendPadded(out, inMinute % 1000, 3);
  return out;
}

bool fitsDateText(Date date) {
  // Checked after the same rounding as the writer's, so that 9999-12-31 23:59:59.9996 counts as year 10000.
  const double milliseconds = roundedMilliseconds(date);
  return milliseconds >= kFirstStorableMilliseconds && milliseconds <= kLastStorableMilliseconds;
}

void appendWallClockMinute(std::string& out, Date date, std::int64_t offsetMilliseconds) {
  // Clocks show the minute that has begun, so the milliseconds are cut rather than rounded.
  const std::int64_t reference = referenceMilliseconds(std::floor(date.sinceReferenceDate * 1000.0));
  appendDateAndMinute(out, reference + kReferenceDateUnixMilliseconds + offsetMilliseconds);
}

std::optional<Date> parseDateText(std::string_view text) {
  // Only a date has "-" as its fifth byte; a time alone ("14:07") is no point in time.
  if (text.size() < 5 || text[4] != '-') return std::nullopt;
  Cursor cursor(text);
  int year = 0;
  int month = 0;
  int day = 0;
  if (!cursor.number(4, year) || !cursor.skip('-') || !cursor.number(2, month) || !cursor.skip('-') ||
      !cursor.number(2, day)) {
    return std::nullopt;
  }
  TimeOfDay time;
  if (!cursor.atEnd()) {
    if (!cursor.skip(' ') && !cursor.skip('T')) return std::nullopt;
    std::optional<TimeOfDay> read = readTime(cursor);
    if (!read) return std::nullopt;
    time = *read;
  }
  const std::int64_t unixMilliseconds =
      daysFromCivil(year, month, day) * kMillisecondsPerDay + time.milliseconds - time.zoneOffsetMilliseconds;
  return Date{static_cast<double>(unixMilliseconds - kReferenceDateUnixMilliseconds) / 1000.0};
}

}  // namespace vorn
