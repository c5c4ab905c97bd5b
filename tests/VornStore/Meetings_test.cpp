// Tests of the store's meeting operations on a private in-memory store.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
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
#include "VornStore/VornPaths.hpp"

namespace vorn {
namespace {

using testing::dateFromText;
using testing::idsOf;
using testing::makeMeeting;

// Runs the query inside a read on the store's own database queue and returns the single integer
// that fetchInteger yields; the tests use it for count(*) and rowid checks that no Store method
// exposes.
std::int64_t integer(const Store& store, const std::string& sql, std::vector<db::Value> arguments = {}) {
  return store.db().read(
      [&](const db::Connection& connection) { return connection.fetchInteger(sql, std::move(arguments)); });
}

// The rowids of meetingFts rows that match a pattern, as one text.
std::string meetingFtsMatches(const Store& store, const std::string& pattern) {
  // Collects the matching rowids in ascending order and joins them with single spaces, so two hits
  // read as "3 7" and no hit gives the empty string that tests compare against.
  return store.db().read([&](const db::Connection& connection) {
    std::string rowids;
    connection.forEachRow("SELECT rowid FROM meetingFts WHERE meetingFts MATCH ? ORDER BY rowid", {pattern},
                          [&](const db::Row& row) {
                            // The space is added only before the second and later rowids, so the
                            // text never starts with a separator.
                            if (!rowids.empty()) rowids += ' ';
                            rowids += row.rawText(0);
                          });
    return rowids;
  });
}

// Builds a line with no id, spoken by them, that lasts exactly one second: a start of 2 gives an
// end of 3.
TranscriptLine lineOf(const std::string& meetingId, double start, std::string text) {
  return TranscriptLine(std::nullopt, meetingId, Speaker::them, start, start + 1, std::move(text));
}

// The unrelated meeting is saved first so that the count of 2 below can show that re-saving m1
// added no second row.
TEST(StoreSave, insertsThenUpdatesTheSameRowInPlace) {
  const Store store = Store::inMemory();
  store.save(makeMeeting("other", "Unrelated", "2024-03-04 09:00:00.000"));
  Meeting meeting = makeMeeting("m1", "Quarterly planning", "2024-03-05 10:00:00.000");
  store.save(meeting);
  store.append({lineOf("m1", 0, "first"), lineOf("m1", 2, "second")});
  // The rowid taken before the title changes is compared after the re-save; keeping it shows the
  // row was updated in place and that the full-text row still points at it.
  const std::int64_t rowid = integer(store, "SELECT rowid FROM meeting WHERE id = 'm1'");
  ASSERT_EQ(meetingFtsMatches(store, "quarterly"), std::to_string(rowid));

  meeting.title = "Roadmap review";
  store.save(meeting);
  // Saving the same unchanged meeting again must also leave exactly one row.
  store.save(meeting);

  EXPECT_EQ(integer(store, "SELECT count(*) FROM meeting"), 2);
  EXPECT_EQ(integer(store, "SELECT rowid FROM meeting WHERE id = 'm1'"), rowid);
  // The two transcript lines appended before the re-save must still be there afterwards.
  EXPECT_EQ(store.transcript("m1").size(), 2u);
  EXPECT_EQ(meetingFtsMatches(store, "roadmap"), std::to_string(rowid));
  // The old title must no longer match, so the full-text row was rewritten rather than joined by a
  // second one.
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

  // Clearing the optional fields and emptying the attendees, then saving, must turn those columns
  // to NULL and the attendees to the text '[]', rather than keep the earlier values.
  meeting.endedAt.reset();
  meeting.errorMessage.reset();
  meeting.attendees.clear();
  store.save(meeting);
  EXPECT_EQ(integer(store, "SELECT count(*) FROM meeting WHERE endedAt IS NULL AND errorMessage IS NULL AND "
                           "attendees = '[]'"),
            1);
  EXPECT_EQ(store.meeting("m1"), meeting);
}

// Lookups compare the raw id bytes, with no case folding or Unicode normalization.
TEST(StoreMeeting, matchesIdsByteForByte) {
  const Store store = Store::inMemory();
  store.save(makeMeeting("Caf\xC3\xA9", "Coffee", "2024-03-05 10:00:00.000"));
  EXPECT_TRUE(store.meeting("Caf\xC3\xA9").has_value());
  EXPECT_FALSE(store.meeting("caf\xC3\xA9").has_value());
  EXPECT_FALSE(store.meeting("Cafe\xCC\x81").has_value());  // canonically equivalent, other bytes
  // An empty id matches no stored meeting.
  EXPECT_FALSE(store.meeting("").has_value());
}

// Reads repair ill-formed UTF-8 to U+FFFD; whatever a caller got from a read must still meet the stored row.
TEST(StoreMeeting, anIdOrLabelThatIsNoUtf8MeetsItsRowAsReadBack) {
  // The three-byte replacement character that reads put in place of each ill-formed sequence.
  const std::string kReplacement = "\xEF\xBF\xBD";
  // Each entry pairs the bytes that are stored with what a read gives back; the surrogate's three
  // bytes come back as three replacement characters.
  const struct {
    const char* name;
    std::string bytes;
    std::string readBack;
  } texts[] = {
      {"a stray byte", "\xFF", kReplacement},
      {"a cut-off sequence", "\xC3", kReplacement},
      {"a surrogate", "\xED\xA0\x80", kReplacement + kReplacement + kReplacement},
  };
  // What the store holds as a caller sees it, and the id the meeting was first saved with.
  struct Shown {
    Meeting meeting;
    TranscriptLine line;
    std::string givenId;
  };
  // Each operation acts through the store with what was read back, or with the id as first given,
  // and then checks that the original row was the one it reached.
  const struct {
    const char* name;
    std::function<void(const Store&, const Shown&)> act;
    std::function<void(const Store&, const Shown&)> check;
  } operations[] = {
      {"meeting(id:) with the id read back", [](const Store&, const Shown&) {},
       [](const Store& store, const Shown& shown) { EXPECT_EQ(store.meeting(shown.meeting.id), shown.meeting); }},
      {"save of the meeting read back",
       [](const Store& store, const Shown& shown) {
         // Saving the read-back meeting, whose id holds replacement characters, must update the
         // stored row rather than add one; the check expects one meeting and its one transcript
         // line.
         Meeting changed = shown.meeting;
         changed.title = "Renamed";
         store.save(changed);
       },
       [](const Store& store, const Shown&) {
         const std::vector<Meeting> all = store.allMeetings();
         ASSERT_EQ(all.size(), 1u);
         EXPECT_EQ(all[0].title, "Renamed");
         EXPECT_EQ(integer(store, "SELECT count(*) FROM transcriptLine"), 1);
       }},
      {"update(meetingId:) with the id as first given",
       [](const Store& store, const Shown& shown) {
         // Unlike the other operations, this one is given the id with its original bytes, as kept
         // in givenId.
         std::optional<Meeting> changed;
         EXPECT_NO_THROW(changed = store.update(shown.givenId, [](Meeting& m) { m.title = "Renamed"; }));
         EXPECT_TRUE(changed.has_value());
       },
       [](const Store& store, const Shown& shown) {
         const std::optional<Meeting> stored = store.meeting(shown.meeting.id);
         ASSERT_TRUE(stored.has_value());
         EXPECT_EQ(stored->title, "Renamed");
       }},
      {"updateNotes with the id read back",
       [](const Store& store, const Shown& shown) { store.updateNotes(shown.meeting.id, "agenda"); },
       [](const Store& store, const Shown& shown) {
         const std::optional<Meeting> stored = store.meeting(shown.meeting.id);
         ASSERT_TRUE(stored.has_value());
         EXPECT_EQ(stored->userNotes, "agenda");
       }},
      {"deleteMeeting with the id read back",
       [](const Store& store, const Shown& shown) { store.deleteMeeting(shown.meeting.id); },
       [](const Store& store, const Shown&) {
         EXPECT_EQ(integer(store, "SELECT count(*) FROM meeting"), 0);
         EXPECT_EQ(integer(store, "SELECT count(*) FROM transcriptLine"), 0);
       }},
      {"transcript(meetingId:) with the id read back", [](const Store&, const Shown&) {},
       [](const Store& store, const Shown& shown) {
         // The transcript asked for by the repaired id must return the line that was appended
         // under the original id.
         EXPECT_EQ(store.transcript(shown.meeting.id), std::vector<TranscriptLine>{shown.line});
       }},
      {"replaceTranscript with the id read back",
       [](const Store& store, const Shown& shown) {
         EXPECT_NO_THROW(store.replaceTranscript(shown.meeting.id, {lineOf(shown.meeting.id, 5, "again")}));
       },
       [](const Store& store, const Shown& shown) {
         const std::vector<TranscriptLine> lines = store.transcript(shown.meeting.id);
         ASSERT_EQ(lines.size(), 1u);
         EXPECT_EQ(lines[0].text, "again");
       }},
      {"renameSpeaker from the shown name",
       [](const Store& store, const Shown& shown) {
         // The name to replace is the label as shown, so it carries the repaired bytes rather than
         // the stored ones.
         store.renameSpeaker(shown.meeting.id, shown.line.displaySpeaker(), "Bob", "typed");
       },
       [](const Store& store, const Shown& shown) {
         const std::vector<TranscriptLine> lines = store.transcript(shown.meeting.id);
         ASSERT_EQ(lines.size(), 1u);
         EXPECT_EQ(lines[0].speakerLabel, std::optional<std::string>("Bob"));
       }},
  };
  // Three texts times eight operations give 24 runs, each on a fresh store, so no run sees another
  // run's writes.
  for (const auto& t : texts) {
    for (const auto& operation : operations) {
      SCOPED_TRACE(std::string(t.name) + ", " + operation.name);
      const Store store = Store::inMemory();
      // The "m" prefix keeps the id non-empty and places the ill-formed bytes after a valid
      // character.
      const std::string id = "m" + t.bytes;
      store.save(makeMeeting(id, "Standup", "2024-03-05 10:00:00.000"));
      TranscriptLine given = lineOf(id, 0, "hello");
      given.speakerLabel = "Ann" + t.bytes;
      store.append({given});

      const std::vector<Meeting> meetings = store.allMeetings();
      ASSERT_EQ(meetings.size(), 1u);
      const std::vector<TranscriptLine> lines = store.transcript(id);
      ASSERT_EQ(lines.size(), 1u);
      // givenId keeps the bytes first saved, while meeting and line hold what the reads returned.
      const Shown shown{meetings[0], lines[0], id};
      // These asserts confirm that the reads really repaired the id and label before any operation
      // is tried.
      ASSERT_EQ(shown.meeting.id, "m" + t.readBack);
      ASSERT_EQ(shown.line.displaySpeaker(), "Ann" + t.readBack);

      operation.act(store, shown);
      operation.check(store, shown);
    }
  }
}

// Holds six meetings, one for each status, whose creation dates run from 2024-03-01 to 2024-03-06.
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
    // Each meeting's title is its id, so ids and titles read the same in failure output.
    for (const auto& m : meetings) store.save(makeMeeting(m.id, m.id, m.createdAt, m.status));
  }

  // Google Test builds a new fixture for each test, so each test starts from a fresh in-memory
  // store with the same six meetings.
  Store store = Store::inMemory();
};

TEST_F(StoreLists, allAndRecentAreNewestFirst) {
  // The meetings in order of createdAt, newest first: ready on the 6th down to transcribing on the
  // 1st.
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
  // The order of unfinished meetings is not checked, so the ids are sorted first; needsEnhance,
  // ready and failed must all be left out.
  std::vector<std::string> ids = idsOf(store.unfinishedMeetings());
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<std::string>{"enhancing", "recording", "transcribing"}));
}

TEST(StoreUpdate, changesTheStoredMeetingAndReturnsIt) {
  const Store store = Store::inMemory();
  store.save(makeMeeting("m1", "Draft", "2024-03-05 10:00:00.000"));
  // The change is applied to the stored meeting, and the value returned must equal what a later
  // read gives.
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
  // Ids match case-sensitively, so "M1" finds nothing: the result is nullopt and the change is
  // never called.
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
    // The error names the new id, so the write looks up the row by the id the change set; even the
    // existing m2 gives this error and is not overwritten.
    EXPECT_THROW_MSG(store.update("m1",
                                  [&](Meeting& meeting) {
                                    meeting.id = c.newId;
                                    meeting.title = "Moved";
                                  }),
                     db::RecordNotFoundError, c.error);
    // Comparing every meeting with the earlier list shows that neither the new title nor the new
    // id was written anywhere.
    EXPECT_EQ(store.allMeetings(), before);
  }
}

TEST(StoreUpdate, notesAndStatusSetTheirColumnsOnly) {
  const Store store = Store::inMemory();
  Meeting meeting = makeMeeting("m1", "Standup", "2024-03-05 10:00:00.000", MeetingStatus::recording);
  store.save(meeting);

  store.updateNotes("m1", "buy milk");
  // Setting the status also sets the error text given with it.
  store.updateStatus("m1", MeetingStatus::failed, std::string("disk full"));
  meeting.userNotes = "buy milk";
  meeting.status = MeetingStatus::failed;
  meeting.errorMessage = "disk full";
  EXPECT_EQ(store.meeting("m1"), meeting);

  // A status given with nullopt error text writes NULL to errorMessage, clearing the "disk full"
  // set above.
  store.updateStatus("m1", MeetingStatus::ready, std::nullopt);
  EXPECT_EQ(integer(store, "SELECT count(*) FROM meeting WHERE status = 'ready' AND errorMessage IS NULL"), 1);

  // An unknown id changes nothing and is no error.
  store.updateNotes("nobody", "x");
  store.updateStatus("nobody", MeetingStatus::failed, std::string("x"));
  // The unknown id added no row, so only m1 remains.
  EXPECT_EQ(store.allMeetings().size(), 1u);
}

TEST(StoreDelete, takesTheLinesAndBothFullTextRows) {
  const Store store = Store::inMemory();
  store.save(makeMeeting("m1", "Budget", "2024-03-05 10:00:00.000"));
  store.save(makeMeeting("m2", "Budget too", "2024-03-06 10:00:00.000"));
  store.append({lineOf("m1", 0, "cashflow"), lineOf("m2", 0, "cashflow")});

  store.deleteMeeting("m1");
  // Deleting the same meeting twice, or an id that does not exist, raises nothing.
  store.deleteMeeting("m1");
  store.deleteMeeting("nobody");

  EXPECT_EQ(idsOf(store.allMeetings()), std::vector<std::string>{"m2"});
  EXPECT_EQ(integer(store, "SELECT count(*) FROM transcriptLine WHERE meetingId = 'm1'"), 0);
  // Both titles contain "budget", so the only remaining match being m2's rowid shows that m1's
  // meetingFts row was removed.
  EXPECT_EQ(meetingFtsMatches(store, "budget"), std::to_string(integer(store, "SELECT rowid FROM meeting")));
  // Both meetings had a line saying "cashflow"; one match left shows that m1's transcriptLineFts
  // row went with its line.
  EXPECT_EQ(integer(store, "SELECT count(*) FROM transcriptLineFts WHERE transcriptLineFts MATCH 'cashflow'"), 1);
}

// The recorder may run beside a tool that changes the file's schema; the store's connections then read and write
// the table as it is now, not as they first read it.
TEST(StoreSave, followsAColumnThatAnotherConnectionDropped) {
  const testing::TemporaryDirectory directory;
  // A file in a temporary directory is used so that a second connection can open the same
  // database.
  const Store store(VornPaths(directory.path()));
  Meeting meeting = makeMeeting("m1", "Standup", "2024-03-05 10:00:00.000");
  meeting.errorMessage = "mic lost";
  meeting.roomSpeakers = 3;
  meeting.templateName = "standup";
  meeting.attendees = {"evt-1"};
  meeting.calendarEventId = "evt-1";
  store.save(meeting);
  ASSERT_EQ(store.meeting("m1"), meeting);

  // This separate connection changes the table's schema without going through the store.
  db::Connection other = db::Connection::openReadWrite(VornPaths(directory.path()).database().string());
  other.execute("ALTER TABLE meeting DROP COLUMN errorMessage");

  meeting.errorMessage.reset();
  // With the column dropped, the read must still decode the meeting and give no error message.
  EXPECT_EQ(store.meeting("m1"), meeting);

  meeting.title = "Planning";
  meeting.roomSpeakers = 4;
  // The save must write only the columns that still exist, and must not fail on the dropped one.
  EXPECT_NO_THROW(store.save(meeting));
  EXPECT_EQ(store.meeting("m1"), meeting);
  // The other connection confirms that the remaining changed and unchanged columns landed in the
  // file.
  EXPECT_EQ(other.fetchInteger("SELECT count(*) FROM meeting WHERE title = 'Planning' AND roomSpeakers = 4 AND "
                               "template = 'standup' AND calendarEventId = 'evt-1'"),
            1);
}

TEST(StoreReads, aRowThatDoesNotDecodeFailsTheWholeRead) {
  const Store store = Store::inMemory();
  store.save(makeMeeting("m1", "Fine", "2024-03-05 10:00:00.000"));
  store.save(makeMeeting("m2", "Broken", "2024-03-06 10:00:00.000"));
  // The row is changed directly through the connection to store a status text that the meeting's
  // status type has no value for.
  store.db().write([](db::Connection& connection) {
    connection.execute("UPDATE meeting SET status = 'archived' WHERE id = 'm2'");
  });
  // A single row that fails to decode fails the whole list, rather than being skipped.
  EXPECT_THROW(store.allMeetings(), db::RowDecodingError);
  bool called = false;
  // update decodes the stored meeting before running the change, so the change is never called.
  EXPECT_THROW(store.update("m2", [&](Meeting&) { called = true; }), db::RowDecodingError);
  EXPECT_FALSE(called);
}

}  // namespace
}  // namespace vorn
