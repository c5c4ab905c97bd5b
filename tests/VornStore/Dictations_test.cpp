// Tests of the dictation record and the store's bounded dictation history.
#include "VornStore/Dictation.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "Database/Connection.hpp"
#include "Database/DatabaseError.hpp"
#include "Database/RowDecodingError.hpp"
#include "Fixtures.hpp"
#include "TestSupport.hpp"
#include "VornStore/Store.hpp"

namespace vorn {
namespace {

using testing::dateFromText;
using testing::insertRow;

// This is the exact statement text that the constraint-failure message below is expected to quote.
constexpr const char* kInsertText =
    "INSERT INTO \"dictation\" (\"id\", \"createdAt\", \"text\", \"appName\", \"outcome\") VALUES (?, ?, ?, ?, ?)";

// A dictation made at "2026-01-01 10:00:<second>.000".
Dictation dictationAt(int second, std::string text = "note", std::optional<std::int64_t> id = std::nullopt) {
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "2026-01-01 10:00:%02d.000", second);
  return Dictation(id, dateFromText(stamp), std::move(text), "Mail", DictationOutcome::typed);
}

std::vector<std::int64_t> idsOf(const std::vector<Dictation>& dictations) {
  std::vector<std::int64_t> ids;
  // An absent id shows up as -1.
  for (const Dictation& dictation : dictations) ids.push_back(dictation.id.value_or(-1));
  return ids;
}

// Every id in the table, ascending.
std::vector<std::int64_t> storedIds(const Store& store) {
  return store.db().read([](const db::Connection& connection) {
    std::vector<std::int64_t> ids;
    connection.forEachRow("SELECT id FROM dictation ORDER BY id", {},
                          [&](const db::Row& row) { ids.push_back(row.integer(0)); });
    return ids;
  });
}

// Adds dictations one by one, with a bound that keeps them all.
void addAll(const Store& store, const std::vector<Dictation>& dictations) {
  // A bound of 100 is far above any fixture here, so no pruning takes place while filling.
  for (const Dictation& dictation : dictations) store.addDictation(dictation, 100);
}

// Outcome texts match exactly and case-sensitively. Every known outcome must also map back to the
// same text.
TEST(Dictation, mapsOutcomesToTheirExactTexts) {
  struct Case {
    const char* raw;
    std::optional<DictationOutcome> outcome;
  };
  const Case cases[] = {
      {"inserted", DictationOutcome::inserted}, {"typed", DictationOutcome::typed},
      {"notInserted", DictationOutcome::notInserted}, {"Inserted", std::nullopt},
      {"notinserted", std::nullopt}, {" typed", std::nullopt}, {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.raw);
    EXPECT_EQ(dictationOutcomeFromRaw(c.raw), c.outcome);
    if (c.outcome) {
      EXPECT_EQ(rawValue(*c.outcome), c.raw);
    }
  }
}

TEST(Dictation, writesItsFiveFieldsInOrder) {
  const Dictation dictation(std::nullopt, dateFromText("2024-03-05 14:07:09.123"), "hello", "Notes",
                            DictationOutcome::notInserted);
  const RowImage expected{
      {"id", db::Value()},
      {"createdAt", db::Value("2024-03-05 14:07:09.123")},
      {"text", db::Value("hello")},
      {"appName", db::Value("Notes")},
      {"outcome", db::Value("notInserted")},
  };
  // The row image lists id, createdAt, text, appName and outcome in that order, and an absent id
  // becomes NULL.
  EXPECT_EQ(dictation.rowImage(), expected);
  Dictation stored = dictation;
  stored.didInsert(12);
  // After didInsert, the first column of the image carries the assigned id.
  EXPECT_EQ(stored.rowImage().front().second, db::Value(std::int64_t{12}));
  EXPECT_EQ(Dictation::databaseTableName, "dictation");
}

TEST(Dictation, equalsByCanonicalTextsAndExactDates) {
  const Dictation composed(1, dateFromText("2026-01-01 10:00:00.000"), "caf\u00e9", "R\u00e9sum\u00e9",
                           DictationOutcome::typed);
  Dictation decomposed = composed;
  decomposed.text = "cafe\u0301";
  decomposed.appName = "Re\u0301sume\u0301";
  // Equality compares texts in canonical form, so the composed and decomposed spellings count as
  // equal.
  EXPECT_EQ(composed, decomposed);

  struct Case {
    const char* label;
    void (*change)(Dictation&);
  };
  // Dates compare exactly, so a microsecond makes a difference, and an absent id differs from id
  // 1.
  const Case differences[] = {
      {"id", [](Dictation& d) { d.id = 2; }},
      {"absent id", [](Dictation& d) { d.id.reset(); }},
      {"a microsecond later", [](Dictation& d) { d.createdAt.sinceReferenceDate += 1e-6; }},
      {"text", [](Dictation& d) { d.text = "cafe"; }},
      {"appName", [](Dictation& d) { d.appName = "resume"; }},
      {"outcome", [](Dictation& d) { d.outcome = DictationOutcome::inserted; }},
  };
  for (const Case& c : differences) {
    SCOPED_TRACE(c.label);
    Dictation other = composed;
    c.change(other);
    EXPECT_FALSE(composed == other);
  }
}

TEST(Dictations, addingPrunesToTheNewestKept) {
  struct Case {
    std::int64_t keep;
    std::vector<std::int64_t> remaining;
  };
  // Five older entries (ids 1 to 5, one second apart), then the new one (id 6).
  const Case cases[] = {
      {3, {4, 5, 6}}, {0, {6}}, {1, {6}}, {-1, {6}}, {std::numeric_limits<std::int64_t>::min(), {6}},
      {10, {1, 2, 3, 4, 5, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keep);
    const Store store = Store::inMemory();
    addAll(store, {dictationAt(1), dictationAt(2), dictationAt(3), dictationAt(4), dictationAt(5)});
    const Dictation added = store.addDictation(dictationAt(6, "newest"), c.keep);
    // The returned dictation carries its assigned id, 6.
    EXPECT_EQ(added, dictationAt(6, "newest", 6));
    EXPECT_EQ(storedIds(store), c.remaining);
  }
}

TEST(Dictations, equalDatesCountTheLargerIdAsNewer) {
  const Store store = Store::inMemory();
  addAll(store, {dictationAt(0, "a"), dictationAt(0, "b"), dictationAt(0, "c")});
  // All three share one date, so the larger id counts as newer.
  EXPECT_EQ(idsOf(store.recentDictations(10)), (std::vector<std::int64_t>{3, 2, 1}));
  // Adding d (id 4) with keep 2 removes ids 1 and 2, because among equal dates the smaller ids are
  // the older ones.
  store.addDictation(dictationAt(0, "d"), 2);
  EXPECT_EQ(storedIds(store), (std::vector<std::int64_t>{3, 4}));
  EXPECT_EQ(idsOf(store.recentDictations(10)), (std::vector<std::int64_t>{4, 3}));
}

TEST(Dictations, anEntryOlderThanTheKeptOnesIsReturnedThoughPruned) {
  const Store store = Store::inMemory();
  addAll(store, {dictationAt(20), dictationAt(30)});
  // At second 10 the new row is older than both kept rows (20 and 30). With keep 2 it is pruned
  // itself, yet it is still returned with its id, 3.
  const Dictation added = store.addDictation(dictationAt(10, "old"), 2);
  EXPECT_EQ(added, dictationAt(10, "old", 3));
  EXPECT_EQ(storedIds(store), (std::vector<std::int64_t>{1, 2}));
}

TEST(Dictations, aGivenIdIsKeptAndATakenOneFailsWithoutPruning) {
  const Store store = Store::inMemory();
  // A given id is stored as is, and the next automatic ids follow it: 41, then 42.
  EXPECT_EQ(store.addDictation(dictationAt(1, "first", 40), 10).id, 40);
  addAll(store, {dictationAt(2), dictationAt(3)});
  const std::vector<Dictation> before = store.recentDictations(-1);
  EXPECT_EQ(idsOf(before), (std::vector<std::int64_t>{42, 41, 40}));

  // Inserting the taken id 41 throws before any pruning to one row happens, so the listing
  // afterwards equals the one before.
  EXPECT_THROW_MSG(store.addDictation(dictationAt(9, "clash", 41), 1), db::DatabaseError,
                   std::string("SQLite error 19: UNIQUE constraint failed: dictation.id - while executing `") +
                       kInsertText + "`");
  EXPECT_EQ(store.recentDictations(-1), before);
}

TEST(Dictations, listsTheNewestUpToTheLimit) {
  struct Case {
    std::int64_t limit;
    std::vector<std::int64_t> ids;
  };
  const Case cases[] = {
      {2, {3, 2}}, {3, {3, 2, 1}}, {10, {3, 2, 1}}, {0, {}}, {-1, {3, 2, 1}},
      {std::numeric_limits<std::int64_t>::min(), {3, 2, 1}},
  };
  const Store store = Store::inMemory();
  addAll(store, {dictationAt(5), dictationAt(7), dictationAt(9)});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit);
    EXPECT_EQ(idsOf(store.recentDictations(c.limit)), c.ids);
  }
  EXPECT_EQ(store.recentDictations(1).front(), dictationAt(9, "note", 3));
}

// Row 1 is stored with outcome "Inserted", which is not a known text. Limit 1 decodes only the
// newer row 2 and succeeds, while limit 2 or -1 reaches row 1 and throws. The error names the
// column, its index, the whole row including rawText, and the query.
TEST(Dictations, anUnknownOutcomeFailsTheListingOnlyWithinTheLimit) {
  const Store store = Store::inMemory();
  store.db().write([](db::Connection& connection) {
    RowImage image = dictationAt(1, "odd").rowImage();
    image.back().second = db::Value("Inserted");
    insertRow(connection, Dictation::databaseTableName, image);
  });
  addAll(store, {dictationAt(2)});

  EXPECT_EQ(idsOf(store.recentDictations(1)), (std::vector<std::int64_t>{2}));
  for (std::int64_t limit : {2, -1}) {
    SCOPED_TRACE(limit);
    EXPECT_THROW_MSG(
        store.recentDictations(limit), db::RowDecodingError,
        "could not decode DictationOutcome from database value \"Inserted\" - column: \"outcome\", column index: 4, "
        "row: [id:1 createdAt:\"2026-01-01 10:00:01.000\" text:\"odd\" appName:\"Mail\" outcome:\"Inserted\" "
        "rawText:NULL], sql: `SELECT * FROM \"dictation\" ORDER BY \"createdAt\" DESC, \"id\" DESC LIMIT " +
            std::to_string(limit) + "`, arguments: []");
  }
}

TEST(Dictations, aMissingRequiredValueFailsTheListing) {
  const Store store = Store::inMemory();
  store.db().write([](db::Connection& connection) {
    // This row gives no appName, and it reads back as an empty text, while "yesterday" cannot be
    // decoded as a date.
    connection.execute("INSERT INTO dictation (createdAt, text, outcome) VALUES ('yesterday', 'x', 'typed')");
  });
  EXPECT_THROW_MSG(store.recentDictations(5), db::RowDecodingError,
                   "could not decode Date from database value \"yesterday\" - column: \"createdAt\", column index: 1, "
                   "row: [id:1 createdAt:\"yesterday\" text:\"x\" appName:\"\" outcome:\"typed\" rawText:NULL], "
                   "sql: `SELECT * FROM \"dictation\" ORDER BY \"createdAt\" DESC, \"id\" DESC LIMIT 5`, "
                   "arguments: []");
}

// rawText is a column that no field writes or returns. A second Store on the same writer fills it,
// and the test then checks that the value is removed along with its row.
TEST(Dictations, rawTextIsNeverWrittenNorReturnedAndGoesWithItsRow) {
  const Store store = Store::inMemory();
  addAll(store, {dictationAt(1, "a"), dictationAt(2, "b")});
  // Another holder of the same writer fills the column that no field maps.
  const Store other(store.sharedWriter());
  other.db().write([](db::Connection& connection) {
    connection.execute("UPDATE dictation SET rawText = 'secret ' || id");
  });
  const auto rawTexts = [&] {
    return store.db().read([](const db::Connection& connection) {
      std::vector<std::string> texts;
      connection.forEachRow("SELECT id, coalesce(rawText, 'NULL') FROM dictation ORDER BY id", {},
                            [&](const db::Row& row) { texts.push_back(std::string(row.rawText(1))); });
      return texts;
    });
  };

  EXPECT_EQ(store.recentDictations(-1), (std::vector<Dictation>{dictationAt(2, "b", 2), dictationAt(1, "a", 1)}));
  store.addDictation(dictationAt(3, "c"), 2);
  // Adding id 3 with keep 2 prunes row 1 together with its rawText. The new row 3 has none.
  EXPECT_EQ(rawTexts(), (std::vector<std::string>{"secret 2", "NULL"}));
  store.deleteDictation(2);
  EXPECT_EQ(rawTexts(), (std::vector<std::string>{"NULL"}));
}

TEST(Dictations, deletesOneAndClearsAll) {
  const Store store = Store::inMemory();
  store.clearDictations();
  addAll(store, {dictationAt(1), dictationAt(2), dictationAt(3)});
  // Deleting an unknown id changes nothing, and clearing an empty table does not fail.
  store.deleteDictation(99);
  EXPECT_EQ(storedIds(store), (std::vector<std::int64_t>{1, 2, 3}));
  store.deleteDictation(2);
  EXPECT_EQ(storedIds(store), (std::vector<std::int64_t>{1, 3}));
  store.clearDictations();
  EXPECT_TRUE(store.recentDictations(-1).empty());
  // AUTOINCREMENT hands out no id twice, not even after the table was emptied.
  EXPECT_EQ(store.addDictation(dictationAt(4), 10).id, 4);
}

}  // namespace
}  // namespace vorn
