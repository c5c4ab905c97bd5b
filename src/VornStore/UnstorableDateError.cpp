// The description of an unstorable date names the column and the seconds it was given.
#include "VornStore/UnstorableDateError.hpp"

#include <cmath>

#include "Database/Value.hpp"

namespace vorn {

namespace {

// NaN keeps no sign in the text: it is no point in time either way.
std::string secondsText(double seconds) { return std::isnan(seconds) ? "nan" : db::shortestDecimal(seconds); }

}  // namespace

UnstorableDateError::UnstorableDateError(std::string_view column, Date date)
    : std::domain_error("column \"" + std::string(column) + "\" cannot hold the date " +
                        secondsText(date.sinceReferenceDate) +
                        " (seconds since 2001-01-01 UTC): the stored date text holds only finite points in time in "
                        "the years 1 to 9999"),
      column_(column),
      date_(date) {}

}  // namespace vorn
