// The point-in-time type and its stored form: "yyyy-MM-dd HH:mm:ss.SSS" in UTC.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vorn {

// Seconds between 1970-01-01 and 2001-01-01, both UTC.
inline constexpr double kReferenceDateUnixSeconds = 978307200.0;

// A point in time: seconds since 2001-01-01 00:00:00 UTC.
struct Date {
  double sinceReferenceDate = 0;

  static constexpr Date fromUnixSeconds(double seconds) { return Date{seconds - kReferenceDateUnixSeconds}; }
  constexpr double unixSeconds() const { return sinceReferenceDate + kReferenceDateUnixSeconds; }

  friend constexpr bool operator==(Date a, Date b) { return a.sinceReferenceDate == b.sinceReferenceDate; }
  friend constexpr auto operator<=>(Date a, Date b) { return a.sinceReferenceDate <=> b.sinceReferenceDate; }
};

// Writes the stored date text, rounded to the nearest millisecond.
std::string writeDateText(Date date);

// Whether the stored date text holds `date` so that it reads back: finite and, rounded to the nearest millisecond
// as written, from 0001-01-01 00:00:00.000 to 9999-12-31 23:59:59.999.
bool fitsDateText(Date date);

// Appends "yyyy-MM-dd HH:mm" of the wall clock `offsetMilliseconds` ahead of UTC, cut to the minute.
void appendWallClockMinute(std::string& out, Date date, std::int64_t offsetMilliseconds);

// Reads a stored date text by the grammar of the stored form; none when the whole text is not a date.
std::optional<Date> parseDateText(std::string_view text);

}  // namespace vorn
