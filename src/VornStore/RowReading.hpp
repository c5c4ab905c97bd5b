// Field readers that turn one column of a fetched row into a record field, failing as decoding errors, and the
// stored forms that row images write.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Database/Row.hpp"
#include "Database/RowDecodingError.hpp"
#include "VornStore/DateText.hpp"

namespace vorn::detail {

std::string requiredText(const db::Row& row, std::string_view field);
std::optional<std::string> optionalText(const db::Row& row, std::string_view field);
double requiredDouble(const db::Row& row, std::string_view field);
std::optional<std::int64_t> optionalInteger(const db::Row& row, std::string_view field);
Date requiredDate(const db::Row& row, std::string_view field);
std::optional<Date> optionalDate(const db::Row& row, std::string_view field);
std::vector<std::string> requiredTextList(const db::Row& row, std::string_view field);

// The column's text when it is TEXT, or a blob of well-formed UTF-8; none otherwise.
std::optional<std::string_view> enumerationText(const db::Row& row, int index);

// Reads an enumeration through its raw text; `typeWord` names it in errors.
template <class Enum, class FromRaw>
Enum requiredEnumeration(const db::Row& row, std::string_view field, std::string_view typeWord, FromRaw fromRaw) {
  std::optional<int> index = row.indexOf(field);
  if (!index) throw db::RowDecodingError::columnNotFound(field, row);
  if (std::optional<std::string_view> raw = enumerationText(row, *index))
    if (std::optional<Enum> value = fromRaw(*raw)) return *value;
  throw db::RowDecodingError::valueMismatch(typeWord, row, *index);
}

// The stored text of a list of texts: a compact JSON array with the solidus escaped.
std::string jsonListText(const std::vector<std::string>& texts);

// The date text that a row image writes into `column`; throws UnstorableDateError for a date that the text cannot
// hold, so that no row is written with a value that every later read would refuse.
std::string storedDateText(Date date, std::string_view column);

}  // namespace vorn::detail
