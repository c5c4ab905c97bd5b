// Reading record fields from rows: stored texts, numbers, dates and JSON lists.
#include "VornStore/RowReading.hpp"

#include <nlohmann/json.hpp>

#include "Text/Text.hpp"

namespace vorn::detail {

namespace {

int requiredIndex(const db::Row& row, std::string_view field) {
  std::optional<int> index = row.indexOf(field);
  if (!index) throw db::RowDecodingError::columnNotFound(field, row);
  return *index;
}

std::optional<Date> dateValue(const db::Row& row, int index) {
  switch (row.type(index)) {
    case db::ColumnType::integer:
    case db::ColumnType::real: return Date::fromUnixSeconds(row.real(index));
    case db::ColumnType::text: return parseDateText(row.rawText(index));
    case db::ColumnType::blob:
    case db::ColumnType::null: break;
  }
  return std::nullopt;
}

}  // namespace

std::string requiredText(const db::Row& row, std::string_view field) {
  int index = requiredIndex(row, field);
  if (row.isNull(index)) throw db::RowDecodingError::valueMismatch("String", row, index);
  return text::repairUtf8(row.rawText(index));
}

std::optional<std::string> optionalText(const db::Row& row, std::string_view field) {
  std::optional<int> index = row.indexOf(field);
  if (!index || row.isNull(*index)) return std::nullopt;
  return text::repairUtf8(row.rawText(*index));
}

double requiredDouble(const db::Row& row, std::string_view field) {
  int index = requiredIndex(row, field);
  if (row.isNull(index)) throw db::RowDecodingError::valueMismatch("Double", row, index);
  return row.real(index);
}

std::optional<std::int64_t> optionalInteger(const db::Row& row, std::string_view field) {
  std::optional<int> index = row.indexOf(field);
  if (!index || row.isNull(*index)) return std::nullopt;
  return row.integer(*index);
}

Date requiredDate(const db::Row& row, std::string_view field) {
  int index = requiredIndex(row, field);
  if (std::optional<Date> date = dateValue(row, index)) return *date;
  throw db::RowDecodingError::valueMismatch("Date", row, index);
}

std::optional<Date> optionalDate(const db::Row& row, std::string_view field) {
  std::optional<int> index = row.indexOf(field);
  if (!index || row.isNull(*index)) return std::nullopt;
  if (std::optional<Date> date = dateValue(row, *index)) return date;
  throw db::RowDecodingError::valueMismatch("Date", row, *index);
}

std::optional<std::string_view> enumerationText(const db::Row& row, int index) {
  const db::ColumnType type = row.type(index);
  if (type != db::ColumnType::text && type != db::ColumnType::blob) return std::nullopt;
  std::string_view raw = row.rawText(index);
  if (type == db::ColumnType::blob && !text::isValidUtf8(raw)) return std::nullopt;
  return raw;
}

std::vector<std::string> requiredTextList(const db::Row& row, std::string_view field) {
  std::optional<int> index = row.indexOf(field);
  if (!index) throw db::RowDecodingError::keyNotFound(field, row);
  if (row.isNull(*index)) throw db::RowDecodingError::missingData(field, row);
  std::string_view bytes = row.rawText(*index);
  nlohmann::json parsed = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
  if (parsed.is_discarded()) throw db::RowDecodingError::dataCorrupted(field, "the text is not valid JSON", row);
  if (!parsed.is_array()) throw db::RowDecodingError::dataCorrupted(field, "expected a JSON array of strings", row);
  std::vector<std::string> texts;
  texts.reserve(parsed.size());
  for (const nlohmann::json& element : parsed) {
    if (!element.is_string()) throw db::RowDecodingError::dataCorrupted(field, "expected a JSON array of strings", row);
    texts.push_back(element.get<std::string>());
  }
  return texts;
}

std::string jsonListText(const std::vector<std::string>& texts) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "[";
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) out.push_back(',');
    out.push_back('"');
    // Bytes that are no UTF-8 would make the stored list unreadable JSON, and with it the whole meeting.
    for (unsigned char c : text::repairUtf8(texts[i])) {
      switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '/': out += "\\/"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
          if (c < 0x20) {
            out += "\\u00";
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0xF]);
          } else {
            out.push_back(static_cast<char>(c));
          }
      }
    }
    out.push_back('"');
  }
  out.push_back(']');
  return out;
}

}  // namespace vorn::detail
