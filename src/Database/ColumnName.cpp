// Column-name folding: ASCII names take a fast path, others go through ICU.
#include "Database/ColumnName.hpp"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>

namespace vorn::db::detail {

std::string foldedColumnName(std::string_view name) {
  // Every byte of a multi-byte UTF-8 sequence is 0x80 or above, so this is true only for pure
  // ASCII names.
  bool ascii = std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (ascii) {
    std::string folded(name);
    // Only A–Z change, e.g. "MeetingId" becomes "meetingid"; digits and underscores pass through
    // unchanged.
    for (char& c : folded)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return folded;
  }
  // ICU works on UTF-16, so the name is converted in and back out; the root locale keeps the
  // mapping the same whatever the user's language.
  icu::UnicodeString text = icu::UnicodeString::fromUTF8(icu::StringPiece(name.data(), static_cast<int32_t>(name.size())));
  text.toLower(icu::Locale::getRoot());
  std::string folded;
  text.toUTF8String(folded);
  return folded;
}

}  // namespace vorn::db::detail
