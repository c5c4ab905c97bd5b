// Reading record fields from rows: stored texts, numbers, dates and JSON lists.
#include "VornStore/RowReading.hpp"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "Text/JsonString.hpp"
#include "Text/Text.hpp"
#include "VornStore/UnstorableDateError.hpp"

namespace vorn::detail {

namespace {

// Only the required readers use this. The optional readers treat a missing column as none instead
// of throwing.
int requiredIndex(const db::Row& row, std::string_view field) {
  std::optional<int> index = row.indexOf(field);
  if (!index) throw db::RowDecodingError::columnNotFound(field, row);
  return *index;
}

std::optional<Date> dateValue(const db::Row& row, int index) {
  // Integer and real values are read through row.real as Unix seconds. Text goes to parseDateText.
  // Blob and NULL give none, which the callers turn into valueMismatch.
  switch (row.type(index)) {
    case db::ColumnType::integer:
    case db::ColumnType::real: return Date::fromUnixSeconds(row.real(index));
    case db::ColumnType::text: return parseDateText(row.rawText(index));
    case db::ColumnType::blob:
    case db::ColumnType::null: break;
  }
  return std::nullopt;
}

// JSON allows only these four whitespace bytes. Any other byte between tokens sends the list to
// the full parser.
bool isJsonSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Reads the common stored list quickly: texts without escapes or control characters, in valid UTF-8. Anything
// else gives none and goes to the full JSON parser, which also words the errors.
std::optional<std::vector<std::string>> plainTextList(std::string_view json) {
  // One UTF-8 check over the whole text covers every text copied out below.
  if (!text::isValidUtf8(json)) return std::nullopt;
  std::size_t i = 0;
  const auto skipSpace = [&] {
    while (i < json.size() && isJsonSpace(json[i])) ++i;
  };
  const auto next = [&](char expected) {
    skipSpace();
    if (i == json.size() || json[i] != expected) return false;
    ++i;
    return true;
  };
  if (!next('[')) return std::nullopt;
  std::vector<std::string> texts;
  // Without escapes every text has exactly two quotation marks: room for all of them at once.
  texts.reserve(static_cast<std::size_t>(std::count(json.begin(), json.end(), '"')) / 2);
  skipSpace();
  // "[]" and "[ ]" both read as the empty list.
  if (i < json.size() && json[i] == ']') {
    ++i;
  } else {
    for (;;) {
      if (!next('"')) return std::nullopt;
      const std::size_t start = i;
      while (i < json.size() && json[i] != '"' && json[i] != '\\' && static_cast<unsigned char>(json[i]) >= 0x20) ++i;
      if (i == json.size() || json[i] != '"') return std::nullopt;
      texts.emplace_back(json.substr(start, i - start));
      ++i;
      skipSpace();
      if (i < json.size() && json[i] == ']') {
        ++i;
        break;
      }
      // In a trailing comma such as ["a",], the next('"') check finds ']'. The text then goes to
      // the full parser, which rejects it.
      if (!next(',')) return std::nullopt;
    }
  }
  skipSpace();
  // Content after the list, as in "[] x", leaves the fast path.
  if (i != json.size()) return std::nullopt;
  return texts;
}

}  // namespace

std::string requiredText(const db::Row& row, std::string_view field) {
  int index = requiredIndex(row, field);
  // Only NULL is refused here. Any other stored type is taken as its raw text.
  if (row.isNull(index)) throw db::RowDecodingError::valueMismatch("String", row, index);
  return text::repairUtf8(row.rawText(index));
}

std::optional<std::string> optionalText(const db::Row& row, std::string_view field) {
  std::optional<int> index = row.indexOf(field);
  // A missing column and a NULL value both give none.
  if (!index || row.isNull(*index)) return std::nullopt;
  return text::repairUtf8(row.rawText(*index));
}

double requiredDouble(const db::Row& row, std::string_view field) {
  int index = requiredIndex(row, field);
  if (row.isNull(index)) throw db::RowDecodingError::valueMismatch("Double", row, index);
  // Non-NULL values of any type are converted by row.real.
  return row.real(index);
}

std::optional<std::int64_t> optionalInteger(const db::Row& row, std::string_view field) {
  std::optional<int> index = row.indexOf(field);
  if (!index || row.isNull(*index)) return std::nullopt;
  return row.integer(*index);
}

Date requiredDate(const db::Row& row, std::string_view field) {
  int index = requiredIndex(row, field);
  // Every value that dateValue cannot read throws, including NULL, so a required date never
  // defaults.
  if (std::optional<Date> date = dateValue(row, index)) return *date;
  throw db::RowDecodingError::valueMismatch("Date", row, index);
}

std::optional<Date> optionalDate(const db::Row& row, std::string_view field) {
  std::optional<int> index = row.indexOf(field);
  // NULL gives none, but a present value that is no date throws, unlike optionalText.
  if (!index || row.isNull(*index)) return std::nullopt;
  if (std::optional<Date> date = dateValue(row, *index)) return date;
  throw db::RowDecodingError::valueMismatch("Date", row, *index);
}

std::optional<std::string_view> enumerationText(const db::Row& row, int index) {
  const db::ColumnType type = row.type(index);
  // Numbers give none. A blob counts only as valid UTF-8, while text is returned without a check.
  if (type != db::ColumnType::text && type != db::ColumnType::blob) return std::nullopt;
  std::string_view raw = row.rawText(index);
  if (type == db::ColumnType::blob && !text::isValidUtf8(raw)) return std::nullopt;
  return raw;
}

std::vector<std::string> requiredTextList(const db::Row& row, std::string_view field) {
  std::optional<int> index = row.indexOf(field);
  // The errors here differ from requiredText: keyNotFound for a missing column and missingData for
  // NULL.
  if (!index) throw db::RowDecodingError::keyNotFound(field, row);
  if (row.isNull(*index)) throw db::RowDecodingError::missingData(field, row);
  std::string_view bytes = row.rawText(*index);
  if (std::optional<std::vector<std::string>> plain = plainTextList(bytes)) return *std::move(plain);
  // With exceptions turned off, malformed JSON yields a discarded value instead of throwing.
  nlohmann::json parsed = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
  if (parsed.is_discarded()) throw db::RowDecodingError::dataCorrupted(field, "the text is not valid JSON", row);
  if (!parsed.is_array()) throw db::RowDecodingError::dataCorrupted(field, "expected a JSON array of strings", row);
  std::vector<std::string> texts;
  texts.reserve(parsed.size());
  for (const nlohmann::json& element : parsed) {
    // A non-string element, as in ["a",1], fails the whole list.
    if (!element.is_string()) throw db::RowDecodingError::dataCorrupted(field, "expected a JSON array of strings", row);
    texts.push_back(element.get<std::string>());
  }
  return texts;
}

std::string storedDateText(Date date, std::string_view column) {
  // The check comes before writing, so no date that the text cannot hold is ever stored.
  if (!fitsDateText(date)) throw UnstorableDateError(column, date);
  return writeDateText(date);
}

std::string jsonListText(const std::vector<std::string>& texts) {
  // ["a","b"] becomes ["a","b"], with no spaces, and an empty list becomes [].
  std::string out = "[";
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) out.push_back(',');
    // Bytes that are no UTF-8 would make the stored list unreadable JSON, and with it the whole meeting.
    text::appendJsonString(out, text::repairUtf8(texts[i]), text::Solidus::escaped);
  }
  out.push_back(']');
  return out;
}

}  // namespace vorn::detail
