// The server's one time zone: date bounds read from the client and dates shown to it.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include <unicode/uversion.h>

#include "VornStore/DateText.hpp"

U_NAMESPACE_BEGIN
class GregorianCalendar;
class TimeZone;
U_NAMESPACE_END

namespace vorn {

class MCPDates {
 public:
  // Takes an ICU (Olson) zone id such as "Europe/Berlin" or "UTC"; an id ICU does not know acts as UTC.
  explicit MCPDates(std::string timeZoneId);
  // The zone current at this moment: ICU's default zone, which follows TZ.
  static MCPDates systemCurrent();

  const std::string& timeZoneId() const { return timeZoneId_; }

  // Reads a "since" (end false) or "until" (end true) text: a bare day, an ISO 8601
  // internet date-time, or a local date-time. Throws MCPError when none of them reads.
  Date bound(std::string_view text, bool end) const;

  // Writes the point in time as "yyyy-MM-dd HH:mm xxx" in the zone.
  std::string show(Date date) const;

 private:
  MCPDates(std::string timeZoneId, std::shared_ptr<const icu::TimeZone> zone);

  std::string timeZoneId_;
  // Never changed once made, so copies may share them.
  std::shared_ptr<const icu::TimeZone> zone_;
  // The zone's Gregorian calendar, cleared; every bound works on a clone of it, because building one from
  // the zone and the locale costs more than the list query the bound is for.
  std::shared_ptr<const icu::GregorianCalendar> calendar_;
};

}  // namespace vorn
