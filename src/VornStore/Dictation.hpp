// The dictation record, its outcome, and its row mapping.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "VornStore/DateText.hpp"
#include "VornStore/Models.hpp"

namespace vorn::db {
class Row;
}

namespace vorn {

enum class DictationOutcome { inserted, typed, notInserted };

std::string_view rawValue(DictationOutcome outcome);
std::optional<DictationOutcome> dictationOutcomeFromRaw(std::string_view raw);

// One entry of the dictation history. The table's rawText column has no field: it is never read or written.
struct Dictation {
  static constexpr std::string_view databaseTableName = "dictation";

  std::optional<std::int64_t> id;
  Date createdAt;
  std::string text;
  std::string appName;
  DictationOutcome outcome = DictationOutcome::inserted;

  Dictation() = default;
  Dictation(std::optional<std::int64_t> id, Date createdAt, std::string text, std::string appName,
            DictationOutcome outcome);

  // Takes the row id that SQLite gave the inserted row.
  void didInsert(std::int64_t rowID) { id = rowID; }

  // Throws UnstorableDateError for a createdAt that the stored date text cannot hold.
  RowImage rowImage() const;
  static Dictation fromRow(const db::Row& row);

  friend bool operator==(const Dictation& a, const Dictation& b);
};

}  // namespace vorn
