// Enumerations stored as text: one table of (case, raw text) pairs serves both directions.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>

namespace vorn::detail {

template <class Enum, std::size_t N>
using RawValueTable = std::array<std::pair<Enum, std::string_view>, N>;

// The raw text of a case; empty for a value outside the table.
template <class Enum, std::size_t N>
constexpr std::string_view rawValueIn(const RawValueTable<Enum, N>& table, Enum value) {
  for (const auto& [entry, raw] : table)
    if (entry == value) return raw;
  return {};
}

// The case whose raw text equals `raw` exactly, if any.
template <class Enum, std::size_t N>
constexpr std::optional<Enum> valueFromRawIn(const RawValueTable<Enum, N>& table, std::string_view raw) {
  for (const auto& [entry, text] : table)
    if (text == raw) return entry;
  return std::nullopt;
}

}  // namespace vorn::detail
