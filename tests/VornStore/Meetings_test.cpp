// Tests of the store's meeting operations on a private in-memory store.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "Database/Connection.hpp"
#include "Database/RecordNotFoundError.hpp"
#include "Database/RowDecodingError.hpp"
#include "Fixtures.hpp"
#include "TestSupport.hpp"
#include "VornStore/Store.hpp"

namespace vorn {
namespace {

using testing::dateFromText;
using testing::idsOf;
using testing::makeMeeting;

std::int64_t integer(const Store& store, const std::string& sql, std::vector<db::Value> arguments = {}) {
  return store.db().read(
      [&](const db::Connection& connection) { return connection.fetchInteger(sql, std::move(arguments)); });
}

// The rowids of meetingFts rows that match a pattern, as one text.
std::string meetingFtsMatches(const Store& store, const std::string& pattern) {
  return store.db().read([&](const db::Connection& connection) {
    std::string rowids;
    connection.forEachRow("SELECT rowid FROM meetingFts WHERE meetingFts MATCH ? ORDER BY rowid", {pattern},
                          [&](const db::Row& row) {
                            if (!rowids.empty()) rowids += ' ';
                            rowids += row.rawText(0);
                          });
    return rowids;
  });
}

TranscriptLine lineOf(const std::string& meetingId, double start, std::string text) {
  return TranscriptLine(std::nullopt, meetingId, Speaker::them, start, start + 1, std::move(text));
}

TEST(StoreSave, insertsThenUpdatesTheSameRowInPlace) {
  const Store store = Store::inMemory();
  store.save(makeMeeting("other", "Unrelated", "2024-03-04 09:00:00.000"));
  Meeting meeting = makeMeeting("m1", "Quarterly planning", "2024-03-05 10:00:00.000");
  store.save(meeting);
  store.append({lineOf("m1", 0, "first"), lineOf("m1", 2, "second")});
  const std::int64_t rowid = integer(store, "SELECT rowid FROM meeting WHERE id = 'm1'");
  ASSERT_EQ(meetingFtsMatches(store, "quarterly"), std::to_string(rowid));

  meeting.title = "Roadmap review";
  store.save(meeting);
  store.save(meeting);

  EXPECT_EQ(integer(store, "SELECT count(*) FROM meeting"), 2);
  EXPECT_EQ(integer(store, "SELECT rowid FROM meeting WHERE id = 'm1'"), rowid);
  EXPECT_EQ(store.transcript("m1").size(), 2u);
  EXPECT_EQ(meetingFtsMatches(store, "roadmap"), std::to_string(rowid));
  EXPECT_EQ(meetingFtsMatches(store, "quarterly"), "");
  EXPECT_EQ(store.meeting("m1"), meeting);
}

TEST(StoreSave, writesEveryColumnSoAbsentFieldsBecomeNull) {
  const Store store = Store::inMemory();
  Meeting meeting = makeMeeting("m1", "Standup", "2024-03-05 10:00:00.000");
  meeting.endedAt = dateFromText("2024-03-05 10:30:00.000");
  meeting.errorMessage = "mic lost";
  meeting.attendees = {"Ana", "B/C"};
  store.save(meeting);
  EXPECT_EQ(store.meeting("m1"), meeting);

  meeting.endedAt.reset();
  meeting.errorMessage.reset();
  meeting.attendees.clear();
  store.save(meeting);
  EXPECT_EQ(integer(store, "SELECT count(*) FROM meeting WHERE endedAt IS NULL AND errorMessage IS NULL AND "
                           "attendees = '[]'"),
            1);
  EXPECT_EQ(store.meeting("m1"), meeting);
}

TEST(StoreMeeting, matchesIdsByteForByte) {
  const Store store = Store::inMemory();
  store.save(makeMeeting("Caf\xC3\xA9", "Coffee", "2024-03-05 10:00:00.000"));
  EXPECT_TRUE(store.meeting("Caf\xC3\xA9").has_value());
  EXPECT_FALSE(store.meeting("caf\xC3\xA9").has_value());
  EXPECT_FALSE(store.meeting("Cafe\xCC\x81").has_value());  // canonically equivalent, other bytes
  EXPECT_FALSE(store.meeting("").has_value());
}

class StoreLists : public ::testing::Test {
 protected:
  void SetUp() override {
    // Saved out of date order, so that insertion order cannot pass for newest first.
    const struct {
      const char* id;
      MeetingStatus status;
      const char* createdAt;
    } meetings[] = {
        {"recording", MeetingStatus::recording, "2024-03-04 10:00:00.000"},
        {"transcribing", MeetingStatus::transcribing, "2024-03-01 10:00:00.000"},
        {"enhancing", MeetingStatus::enhancing, "2024-03-05 10:00:00.000"},
        {"needsEnhance", MeetingStatus::needsEnhance, "2024-03-02 10:00:00.000"},
        {"ready", MeetingStatus::ready, "2024-03-06 10:00:00.000"},
        {"failed", MeetingStatus::failed, "2024-03-03 10:00:00.000"},
    };
    for (const auto& m : meetings) store.save(makeMeeting(m.id, m.id, m.createdAt, m.status));
  }

  Store store = Store::inMemory();
};

TEST_F(StoreLists, allAndRecentAreNewestFirst) {
  const std::vector<std::string> newestFirst = {"ready",  "enhancing",    "recording",
                                                "failed", "needsEnhance", "transcribing"};
  EXPECT_EQ(idsOf(store.allMeetings()), newestFirst);
  const struct {
    std::int64_t limit;
    std::vector<std::string> ids;
  } cases[] = {
      {0, {}},
      {-1, newestFirst},
      {std::numeric_limits<std::int64_t>::min(), newestFirst},
      {2, {"ready", "enhancing"}},
      {100, newestFirst},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.limit);
    EXPECT_EQ(idsOf(store.recentMeetings(c.limit)), c.ids);
  }
}

TEST_F(StoreLists, unfinishedAreRecordingTranscribingAndEnhancing) {
  std::vector<std::string> ids = idsOf(store.unfinishedMeetings());
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<std::string>{"enhancing", "recording", "transcribing"}));
}

TEST(StoreUpdate, changesTheStoredMeetingAndReturnsIt) {
  const Store store = Store::inMemory();
  store.save(makeMeeting("m1", "Draft", "2024-03-05 10:00:00.000"));
  const std::optional<Meeting> changed = store.update("m1", [](Meeting& meeting) {
    meeting.title = "Final";
    meeting.roomSpeakers = 3;
  });
  ASSERT_TRUE(changed.has_value());
  EXPECT_EQ(changed->title, "Final");
  EXPECT_EQ(store.meeting("m1"), changed);
}

TEST(StoreUpdate, aMissingMeetingIsAbsentAndTheChangeNeverRuns) {
  const Store store = Store::inMemory();
  store.save(makeMeeting("m1", "Draft", "2024-03-05 10:00:00.000"));
  bool called = false;
  EXPECT_EQ(store.update("M1", [&](Meeting&) { called = true; }), std::nullopt);
  EXPECT_FALSE(called);
}

TEST(StoreUpdate, movingTheIdFailsAndWritesNothing) {
  const struct {
    const char* newId;
    const char* error;
  } cases[] = {
      {"m9", "Key not found in table meeting: [id:\"m9\"]"},
      {"m2", "Key not found in table meeting: [id:\"m2\"]"},  // another stored meeting is never overwritten
      {"M1", "Key not found in table meeting: [id:\"M1\"]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.newId);
    const Store store = Store::inMemory();
    store.save(makeMeeting("m1", "First", "2024-03-05 10:00:00.000"));
    store.save(makeMeeting("m2", "Second", "2024-03-06 10:00:00.000"));
    const std::vector<Meeting> before = store.allMeetings();
    EXPECT_THROW_MSG(store.update("m1",
                                  [&](Meeting& meeting) {
                                    meeting.id = c.newId;
                                    meeting.title = "Moved";
                                  }),
                     db::RecordNotFoundError, c.error);
    EXPECT_EQ(store.allMeetings(), before);
  }
}

TEST(StoreUpdate, notesAndStatusSetTheirColumnsOnly) {
  const Store store = Store::inMemory();
  Meeting meeting = makeMeeting("m1", "Standup", "2024-03-05 10:00:00.000", MeetingStatus::recording);
  store.save(meeting);

  store.updateNotes("m1", "buy milk");
  store.updateStatus("m1", MeetingStatus::failed, std::string("disk full"));
  meeting.userNotes = "buy milk";
  meeting.status = MeetingStatus::failed;
  meeting.errorMessage = "disk full";
  EXPECT_EQ(store.meeting("m1"), meeting);

  store.updateStatus("m1", MeetingStatus::ready, std::nullopt);
  EXPECT_EQ(integer(store, "SELECT count(*) FROM meeting WHERE status = 'ready' AND errorMessage IS NULL"), 1);

  // An unknown id changes nothing and is no error.
  store.updateNotes("nobody", "x");
  store.updateStatus("nobody", MeetingStatus::failed, std::string("x"));
  EXPECT_EQ(store.allMeetings().size(), 1u);
}

TEST(StoreDelete, takesTheLinesAndBothFullTextRows) {
  const Store store = Store::inMemory();
  store.save(makeMeeting("m1", "Budget", "2024-03-05 10:00:00.000"));
  store.save(makeMeeting("m2", "Budget too", "2024-03-06 10:00:00.000"));
  store.append({lineOf("m1", 0, "cashflow"), lineOf("m2", 0, "cashflow")});

  store.deleteMeeting("m1");
  store.deleteMeeting("m1");
  store.deleteMeeting("nobody");

  EXPECT_EQ(idsOf(store.allMeetings()), std::vector<std::string>{"m2"});
  EXPECT_EQ(integer(store, "SELECT count(*) FROM transcriptLine WHERE meetingId = 'm1'"), 0);
  EXPECT_EQ(meetingFtsMatches(store, "budget"), std::to_string(integer(store, "SELECT rowid FROM meeting")));
  EXPECT_EQ(integer(store, "SELECT count(*) FROM transcriptLineFts WHERE transcriptLineFts MATCH 'cashflow'"), 1);
}

TEST(StoreReads, aRowThatDoesNotDecodeFailsTheWholeRead) {
  const Store store = Store::inMemory();
  store.save(makeMeeting("m1", "Fine", "2024-03-05 10:00:00.000"));
  store.save(makeMeeting("m2", "Broken", "2024-03-06 10:00:00.000"));
  store.db().write([](db::Connection& connection) {
    connection.execute("UPDATE meeting SET status = 'archived' WHERE id = 'm2'");
  });
  EXPECT_THROW(store.allMeetings(), db::RowDecodingError);
  bool called = false;
  EXPECT_THROW(store.update("m2", [&](Meeting&) { called = true; }), db::RowDecodingError);
  EXPECT_FALSE(called);
}

}  // namespace
}  // namespace vorn
