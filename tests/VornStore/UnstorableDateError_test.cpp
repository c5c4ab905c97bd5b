// Tests of the dates that record writes refuse, and of the edge dates that they store and read back exactly.
#include "VornStore/UnstorableDateError.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "Database/Connection.hpp"
#include "Fixtures.hpp"
#include "TestSupport.hpp"
#include "VornStore/Dictation.hpp"
#include "VornStore/Store.hpp"

namespace vorn {
namespace {

using testing::makeMeeting;

// Checks that meeting saves, meeting updates and dictation adds refuse a date the stored date text
// cannot hold by throwing UnstorableDateError, and that a refused write changes no row. It also
// checks that dates at the edges of years 1 to 9999 are stored as text and read back rounded to
// the millisecond. kUnstorable and kStorable drive the loops. expectedDescription builds the exact
// message, and storedText reads the raw column text so a test can check what was written, not only
// what Store returns.
constexpr double kInfinity = std::numeric_limits<double>::infinity();
// 0001-01-01 00:00:00.000 UTC in seconds since the reference date.
constexpr double kFirstStorable = -63'113'904'000;

// Builds the full message for a column and the seconds as the error writes them; for example
// "endedAt" and "-inf" give the text checked literally in namesTheColumnAndTheSeconds.
std::string expectedDescription(const std::string& column, const std::string& seconds) {
  return "column \"" + column + "\" cannot hold the date " + seconds +
         " (seconds since 2001-01-01 UTC): the stored date text holds only finite points in time in the years 1 to "
         "9999";
}

// A date that the text cannot hold, and how the error writes its seconds.
struct Unstorable {
  const char* label;
  double seconds;
  const char* text;
};

// Each finite case falls outside years 1 to 9999 once rounded to the millisecond:
// 252423993599.9996 rounds up to 252423993600.000, the first instant of 10000, and kFirstStorable
// - 0.0006 rounds to -63113904000.001, in 1 BC. The whole-day cases step back 366 days
// (-63113904000 - 31622400 = -63145526400) and 4749 days. Negative NaN is written as plain "nan".
const Unstorable kUnstorable[] = {
    {"NaN", std::numeric_limits<double>::quiet_NaN(), "nan"},
    {"negative NaN", -std::numeric_limits<double>::quiet_NaN(), "nan"},
    {"+infinity", kInfinity, "inf"},
    {"-infinity", -kInfinity, "-inf"},
    {"10000-01-01 00:00:00.000", 252'423'993'600, "252423993600"},
    {"9999-12-31 23:59:59.9996, rounding into year 10000", 252'423'993'599.9996, "252423993599.9996"},
    {"the far future", 1e300, "1e+300"},
    {"0000-12-31 23:59:59.9994, in 1 BC", kFirstStorable - 0.0006, "-63113904000.0006"},
    {"0000-01-01 00:00:00.000, 1 BC", kFirstStorable - 366 * 86'400.0, "-63145526400"},
    {"-0012-01-01 00:00:00.000, 13 BC", kFirstStorable - 4749 * 86'400.0, "-63524217600"},
};

// A date that the text holds, its text, and the millisecond it reads back as.
struct Storable {
  double seconds;
  const char* text;
  std::int64_t milliseconds;
};

// The milliseconds are the seconds rounded to the nearest millisecond, times 1000: kFirstStorable
// + 0.001 is -63113903999.999 s, so -63113903999999 ms.
const Storable kStorable[] = {
    {kFirstStorable, "0001-01-01 00:00:00.000", -63'113'904'000'000},
    // Rounds up onto the first storable millisecond.
    {kFirstStorable - 0.0004, "0001-01-01 00:00:00.000", -63'113'904'000'000},
    {kFirstStorable + 0.001, "0001-01-01 00:00:00.001", -63'113'903'999'999},
    {-31'588'531'200.001, "0999-12-31 23:59:59.999", -31'588'531'200'001},
    {-31'588'531'200, "1000-01-01 00:00:00.000", -31'588'531'200'000},
    {0, "2001-01-01 00:00:00.000", 0},
    {252'423'993'599.999, "9999-12-31 23:59:59.999", 252'423'993'599'999},
    // Rounds down, staying in year 9999.
    {252'423'993'599.9994, "9999-12-31 23:59:59.999", 252'423'993'599'999},
};

// The first column of every row, as text, joined by "|".
std::string storedText(const Store& store, const std::string& sql) {
  // Runs the query inside a read on the store's own connection, so it sees what Store committed;
  // texts are joined with no trailing separator.
  return store.db().read([&](const db::Connection& connection) {
    std::string texts;
    connection.forEachRow(sql, {}, [&](const db::Row& row) {
      if (!texts.empty()) texts += '|';
      texts += row.rawText(0);
    });
    return texts;
  });
}

TEST(UnstorableDateError, namesTheColumnAndTheSeconds) {
  const UnstorableDateError error("endedAt", Date{-kInfinity});
  EXPECT_STREQ(error.what(),
               "column \"endedAt\" cannot hold the date -inf (seconds since 2001-01-01 UTC): the stored date text "
               "holds only finite points in time in the years 1 to 9999");
  EXPECT_EQ(error.column(), "endedAt");
  EXPECT_EQ(error.date(), Date{-kInfinity});
  // The error also answers as a std::domain_error, with the same message through the base.
  const std::domain_error& base = error;
  EXPECT_STREQ(base.what(), error.what());
}

TEST(UnstorableDateError, meetingWritesRefuseTheDateAndLeaveTheTableAsItWas) {
  const Store store = Store::inMemory();
  Meeting stored = makeMeeting("m1", "Standup", "2024-03-05 10:00:00.000");
  stored.endedAt = testing::dateFromText("2024-03-05 10:30:00.000");
  store.save(stored);
  // Taken after the one good save, so each later comparison shows every refused write left the
  // table as it was.
  const std::vector<Meeting> before = store.allMeetings();

  for (const Unstorable& c : kUnstorable) {
    SCOPED_TRACE(c.label);
    const Date date{c.seconds};

    Meeting added = makeMeeting("m2", "New", "2024-03-06 10:00:00.000");
    added.createdAt = date;
    EXPECT_THROW_MSG(store.save(added), UnstorableDateError, expectedDescription("createdAt", c.text));
    added = makeMeeting("m2", "New", "2024-03-06 10:00:00.000");
    added.endedAt = date;
    EXPECT_THROW_MSG(store.save(added), UnstorableDateError, expectedDescription("endedAt", c.text));

    // The resave also changes the title, so an equal table afterwards shows the rename was not
    // stored either.
    Meeting resaved = stored;
    resaved.title = "Renamed";
    resaved.endedAt = date;
    EXPECT_THROW_MSG(store.save(resaved), UnstorableDateError, expectedDescription("endedAt", c.text));

    // update is refused the same way, whichever of the two date columns the callback sets.
    EXPECT_THROW_MSG(store.update("m1", [&](Meeting& meeting) { meeting.createdAt = date; }), UnstorableDateError,
                     expectedDescription("createdAt", c.text));
    EXPECT_THROW_MSG(store.update("m1", [&](Meeting& meeting) { meeting.endedAt = date; }), UnstorableDateError,
                     expectedDescription("endedAt", c.text));

    EXPECT_EQ(store.allMeetings(), before);
    // All three reads must still equal the snapshot: no m2 row, and m1 still titled Standup with
    // its old dates.
    EXPECT_EQ(store.recentMeetings(-1), before);
    EXPECT_EQ(store.searchMeetings("standup"), before);
  }
}

TEST(UnstorableDateError, addingADictationRefusesTheDateWithoutInsertingOrPruning) {
  const Store store = Store::inMemory();
  const Dictation kept(std::nullopt, testing::dateFromText("2026-01-01 10:00:00.000"), "note", "Mail",
                       DictationOutcome::typed);
  // Two adds of the same value with no id give two separate rows, which the size check confirms.
  store.addDictation(kept, 10);
  store.addDictation(kept, 10);
  const std::vector<Dictation> before = store.recentDictations(-1);
  ASSERT_EQ(before.size(), 2u);

  for (const Unstorable& c : kUnstorable) {
    SCOPED_TRACE(c.label);
    Dictation refused = kept;
    refused.createdAt = Date{c.seconds};
    // A bound of 1 would prune one of the two rows, had anything run.
    EXPECT_THROW_MSG(store.addDictation(refused, 1), UnstorableDateError, expectedDescription("createdAt", c.text));
    // Both rows remain, so neither the insert nor the prune ran.
    EXPECT_EQ(store.recentDictations(-1), before);
  }
}

TEST(UnstorableDateError, theEdgesOfTheTextRoundTripToTheMillisecond) {
  const Store store = Store::inMemory();
  for (const Storable& c : kStorable) {
    SCOPED_TRACE(c.text);
    const Date date{c.seconds};
    // What the store gives back is the millisecond, not the original seconds: kFirstStorable -
    // 0.0004 reads back as exactly kFirstStorable.
    const Date read{static_cast<double>(c.milliseconds) / 1000.0};

    Meeting meeting = makeMeeting("m1", "Edge", "2024-03-05 10:00:00.000");
    meeting.createdAt = date;
    meeting.endedAt = date;
    // Saving under the same id on each pass keeps a single meeting row, so the query yields
    // exactly two texts.
    store.save(meeting);
    EXPECT_EQ(storedText(store, "SELECT createdAt FROM meeting UNION ALL SELECT endedAt FROM meeting"),
              std::string(c.text) + "|" + c.text);
    const std::optional<Meeting> fetched = store.meeting("m1");
    ASSERT_TRUE(fetched.has_value());
    EXPECT_EQ(fetched->createdAt, read);
    EXPECT_EQ(fetched->endedAt, read);

    // Setting the date through update must store the same rounded millisecond as save.
    const std::optional<Meeting> updated = store.update("m1", [&](Meeting& m) { m.endedAt = Date{c.seconds}; });
    ASSERT_TRUE(updated.has_value());
    EXPECT_EQ(store.meeting("m1")->endedAt, read);

    const Dictation added =
        store.addDictation(Dictation(std::nullopt, date, "note", "Mail", DictationOutcome::typed), 1);
    const std::vector<Dictation> recent = store.recentDictations(-1);
    ASSERT_EQ(recent.size(), 1u);
    EXPECT_EQ(recent.front().id, added.id);
    EXPECT_EQ(recent.front().createdAt, read);
    EXPECT_EQ(storedText(store, "SELECT createdAt FROM dictation"), c.text);
  }
}

}  // namespace
}  // namespace vorn
