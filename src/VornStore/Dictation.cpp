// The dictation record: outcome raw values, equality and row mapping.
#include "VornStore/Dictation.hpp"

#include <array>
#include <utility>

#include "Database/Row.hpp"
#include "Text/Text.hpp"
#include "VornStore/RawValueTable.hpp"
#include "VornStore/RowReading.hpp"

namespace vorn {

namespace {

// Each outcome's stored text; rawValue and dictationOutcomeFromRaw both look up this one table, so
// the two directions stay in step.
constexpr detail::RawValueTable<DictationOutcome, 3> kOutcomeRaw{{
    {DictationOutcome::inserted, "inserted"},
    {DictationOutcome::typed, "typed"},
    {DictationOutcome::notInserted, "notInserted"},
}};

// The byte comparison runs first, so canonicallyEqual is called only when the bytes differ.
bool sameText(const std::string& a, const std::string& b) { return a == b || text::canonicallyEqual(a, b); }

}  // namespace

std::string_view rawValue(DictationOutcome outcome) { return detail::rawValueIn(kOutcomeRaw, outcome); }

std::optional<DictationOutcome> dictationOutcomeFromRaw(std::string_view raw) {
  return detail::valueFromRawIn(kOutcomeRaw, raw);
}

Dictation::Dictation(std::optional<std::int64_t> id_, Date createdAt_, std::string text_, std::string appName_,
                     DictationOutcome outcome_)
    : id(id_), createdAt(createdAt_), text(std::move(text_)), appName(std::move(appName_)), outcome(outcome_) {}

// A missing id becomes a null value, and outcome is stored as its raw text from kOutcomeRaw.
RowImage Dictation::rowImage() const {
  return {
      {"id", id ? db::Value(*id) : db::Value()},
      {"createdAt", db::Value(detail::storedDateText(createdAt, "createdAt"))},
      {"text", db::Value(text)},
      {"appName", db::Value(appName)},
      {"outcome", db::Value(rawValue(outcome))},
  };
}

// Reads each column by name: only id may be absent, and outcome is turned back from its raw text
// by dictationOutcomeFromRaw.
Dictation Dictation::fromRow(const db::Row& row) {
  Dictation dictation;
  dictation.id = detail::optionalInteger(row, "id");
  dictation.createdAt = detail::requiredDate(row, "createdAt");
  dictation.text = detail::requiredText(row, "text");
  dictation.appName = detail::requiredText(row, "appName");
  dictation.outcome =
      detail::requiredEnumeration<DictationOutcome>(row, "outcome", "DictationOutcome", dictationOutcomeFromRaw);
  return dictation;
}

// id, createdAt and outcome must match exactly, while text and appName also count as equal when
// canonically equal.
bool operator==(const Dictation& a, const Dictation& b) {
  return a.id == b.id && a.createdAt == b.createdAt && sameText(a.text, b.text) && sameText(a.appName, b.appName) &&
         a.outcome == b.outcome;
}

}  // namespace vorn
