// Tests of the store's transcript operations: append, replace, rename a speaker, read in time order.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Database/Connection.hpp"
#include "Database/DatabaseError.hpp"
#include "Fixtures.hpp"
#include "TestSupport.hpp"
#include "VornStore/SpeakerSource.hpp"
#include "VornStore/Store.hpp"

namespace vorn {
namespace {

using testing::makeMeeting;
using OptionalText = std::optional<std::string>;

// The exact insert statement that the store's error messages quote, so the tests can compare whole
// messages.
constexpr const char* kLineInsert =
    "INSERT INTO \"transcriptLine\" (\"id\", \"meetingId\", \"speaker\", \"start\", \"end\", \"text\", "
    "\"speakerLabel\", \"speakerSource\") VALUES (?, ?, ?, ?, ?, ?, ?, ?)";

// Builds an unsaved line with no id for the given meeting; text, label and source default to
// "words" and none.
TranscriptLine line(std::string meetingId, Speaker speaker, double start, double end, std::string text = "words",
                    OptionalText label = std::nullopt, OptionalText source = std::nullopt) {
  return TranscriptLine(std::nullopt, std::move(meetingId), speaker, start, end, std::move(text), std::move(label),
                        std::move(source));
}

// A store holding meetings m1 and m2.
Store twoMeetings() {
  // In memory, so every test starts with just these two meetings and no lines.
  Store store = Store::inMemory();
  store.save(makeMeeting("m1", "One", "2024-03-05 10:00:00.000"));
  store.save(makeMeeting("m2", "Two", "2024-03-06 10:00:00.000"));
  return store;
}

// Counts lines of every meeting, used to show that a failed append stored nothing.
std::int64_t lineCount(const Store& store) {
  return store.db().read(
      [](const db::Connection& connection) { return connection.fetchInteger("SELECT count(*) FROM transcriptLine"); });
}

std::vector<std::optional<std::int64_t>> idsOf(const std::vector<TranscriptLine>& lines) {
  std::vector<std::optional<std::int64_t>> ids;
  for (const TranscriptLine& l : lines) ids.push_back(l.id);
  return ids;
}

// displaySpeaker gives the label whenever one is set, even an empty one, and otherwise "Me" or
// "Them" by side.
std::vector<std::string> shownNames(const std::vector<TranscriptLine>& lines) {
  std::vector<std::string> names;
  for (const TranscriptLine& l : lines) names.push_back(l.displaySpeaker());
  return names;
}

// append assigns ids that increase in list order and returns each line otherwise equal to its
// input. transcript then reads m1 by start time, so the line listed second, starting at 0, comes
// first. An empty list stores nothing and returns nothing.
TEST(StoreAppend, storesLinesWithIncreasingIdsInListOrder) {
  const Store store = twoMeetings();
  const std::vector<TranscriptLine> lines = {line("m1", Speaker::me, 5, 6, "later", "Ann", "typed"),
                                             line("m1", Speaker::them, 0, 1, "earlier"), line("m2", Speaker::me, 0, 1)};
  const std::vector<TranscriptLine> stored = store.append(lines);
  ASSERT_EQ(stored.size(), 3u);
  ASSERT_TRUE(stored[0].id && stored[1].id && stored[2].id);
  EXPECT_LT(*stored[0].id, *stored[1].id);
  EXPECT_LT(*stored[1].id, *stored[2].id);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    TranscriptLine expected = lines[i];
    expected.id = stored[i].id;
    EXPECT_EQ(stored[i], expected);
  }
  EXPECT_EQ(store.transcript("m1"), (std::vector<TranscriptLine>{stored[1], stored[0]}));
  EXPECT_TRUE(store.append({}).empty());
}

// The second of three lines fails, either on a meeting that does not exist (foreign key) or on id
// 1, already held by the line stored first. The count stays at 1, so the first line of the failing
// list was not kept either.
TEST(StoreAppend, aFailingLineStoresNoneOfTheList) {
  const struct {
    const char* name;
    std::optional<std::int64_t> secondId;
    const char* secondMeeting;
    std::string error;
  } cases[] = {
      {"a meeting that does not exist", std::nullopt, "missing",
       std::string("SQLite error 19: FOREIGN KEY constraint failed - while executing `") + kLineInsert + "`"},
      {"a taken id", 1, "m1",
       std::string("SQLite error 19: UNIQUE constraint failed: transcriptLine.id - while executing `") + kLineInsert +
           "`"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Store store = twoMeetings();
    const std::vector<TranscriptLine> first = store.append({line("m2", Speaker::me, 0, 1)});
    ASSERT_EQ(first[0].id, 1);
    TranscriptLine second = line(c.secondMeeting, Speaker::me, 1, 2);
    second.id = c.secondId;
    EXPECT_THROW_MSG(store.append({line("m1", Speaker::me, 0, 1), second, line("m1", Speaker::me, 2, 3)}),
                     db::DatabaseError, c.error);
    EXPECT_EQ(lineCount(store), 1);
  }
}

// A line given id 40 keeps it, and the next line without an id is given 41.
TEST(StoreAppend, keepsAGivenIdAndGoesOnAboveIt) {
  const Store store = twoMeetings();
  TranscriptLine given = line("m1", Speaker::me, 0, 1);
  given.id = 40;
  const std::vector<TranscriptLine> stored = store.append({given, line("m1", Speaker::me, 1, 2)});
  EXPECT_EQ(idsOf(stored), (std::vector<std::optional<std::int64_t>>{40, 41}));
}

// replaceTranscript carries the typed name Anna onto the new them lines only when her 0–10 old
// line covers at least half of their seconds. The me side had no person-given name, so its line
// shows "Me". The returned lines must equal what transcript reads back afterwards.
TEST(StoreReplaceTranscript, keepsTypedNamesThatCoverHalfTheirSide) {
  const struct {
    double secondEnd;
    std::vector<std::string> names;
  } cases[] = {
      {26, {"Anna", "Anna", "Me"}},  // 6 of 12 seconds: exactly half
      {27, {"Them", "Them", "Me"}},  // 6 of 13 seconds
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.secondEnd);
    const Store store = twoMeetings();
    store.append({line("m1", Speaker::them, 0, 10, "old", "Anna", "typed"), line("m1", Speaker::me, 0, 10, "mine")});
    const std::vector<TranscriptLine> replaced = store.replaceTranscript(
        "m1", {line("m1", Speaker::them, 0, 6), line("m1", Speaker::them, 20, c.secondEnd),
               line("m1", Speaker::me, 30, 31)});
    EXPECT_EQ(shownNames(replaced), c.names);
    EXPECT_EQ(store.transcript("m1"), replaced);
    if (c.names[0] == "Anna") {
      EXPECT_EQ(replaced[1].speakerSource, OptionalText("typed"));
    }
  }
}

// A new line may reuse an old m1 id, so m1's old lines are gone before the insert. An empty
// replacement leaves m1 with no lines, and m2's line is untouched throughout.
TEST(StoreReplaceTranscript, replacesOnlyThatMeetingsLines) {
  const Store store = twoMeetings();
  const std::vector<TranscriptLine> old = store.append({line("m1", Speaker::me, 0, 1), line("m2", Speaker::me, 0, 1)});

  // A new line may reuse the id of a line it replaces.
  TranscriptLine reusing = line("m1", Speaker::them, 3, 4, "again");
  reusing.id = old[0].id;
  const std::vector<TranscriptLine> replaced = store.replaceTranscript("m1", {reusing});
  EXPECT_EQ(replaced, std::vector<TranscriptLine>{reusing});
  EXPECT_EQ(store.transcript("m1"), replaced);

  EXPECT_TRUE(store.replaceTranscript("m1", {}).empty());
  EXPECT_TRUE(store.transcript("m1").empty());
  EXPECT_EQ(store.transcript("m2"), std::vector<TranscriptLine>{old[1]});
}

// The id held by m2's line makes the second insert fail. m1 still reads back its old line, so the
// removal of m1's lines is undone along with the failed insert.
TEST(StoreReplaceTranscript, aFailingInsertKeepsTheStoredLines) {
  const Store store = twoMeetings();
  const std::vector<TranscriptLine> old =
      store.append({line("m1", Speaker::me, 0, 1, "kept"), line("m2", Speaker::me, 0, 1)});
  TranscriptLine taken = line("m1", Speaker::me, 1, 2);
  taken.id = old[1].id;  // held by a line of the other meeting
  EXPECT_THROW_MSG(store.replaceTranscript("m1", {line("m1", Speaker::me, 0, 1), taken}), db::DatabaseError,
                   std::string("SQLite error 19: UNIQUE constraint failed: transcriptLine.id - while executing `") +
                       kLineInsert + "`");
  EXPECT_EQ(store.transcript("m1"), std::vector<TranscriptLine>{old[0]});
}

std::vector<OptionalText> labelsOf(const std::vector<TranscriptLine>& lines) {
  std::vector<OptionalText> labels;
  for (const TranscriptLine& l : lines) labels.push_back(l.speakerLabel);
  return labels;
}

// The new name is trimmed of blanks, including no-break and em spaces, but not of line breaks. A
// name that is empty after trimming, or equal to from, changes nothing. from is matched against
// each shown name exactly, untrimmed and with its case. Renamed lines get the given source; the
// others keep theirs.
TEST(StoreRenameSpeaker, trimsBlanksOnlyAndSkipsANameThatChangesNothing) {
  const OptionalText none;
  const std::vector<OptionalText> unchanged = {none, "Them", none};
  const struct {
    const char* name;
    std::string from;
    std::string to;
    std::vector<OptionalText> labels;  // of m1's lines afterwards
  } cases[] = {
      {"blanks only", "Them", " \t\xC2\xA0", unchanged},
      {"equal to from between blanks", "Them", " Them\t", unchanged},
      {"leading space, trailing tab", "Them", " Anna\t", {"Anna", "Anna", none}},
      {"no-break and em spaces", "Them", "\xC2\xA0" "Anna\xE2\x80\x83", {"Anna", "Anna", none}},
      {"a trailing line break stays", "Them", "Anna\n", {"Anna\n", "Anna\n", none}},
      {"a leading line break stays", "Them", "\r\nAnna", {"\r\nAnna", "\r\nAnna", none}},
      {"from is used untrimmed", " Them", "Anna", unchanged},
      {"from matches the shown name exactly", "them", "Anna", unchanged},
      {"the other side", "Me", "Ola", {none, "Them", "Ola"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Store store = twoMeetings();
    store.append({line("m1", Speaker::them, 0, 1), line("m1", Speaker::them, 1, 2, "w", "Them", "app:x"),
                  line("m1", Speaker::me, 2, 3)});
    store.renameSpeaker("m1", c.from, c.to, SpeakerSource::typed);
    const std::vector<TranscriptLine> lines = store.transcript("m1");
    EXPECT_EQ(labelsOf(lines), c.labels);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const bool renamed = c.labels[i] != unchanged[i];
      EXPECT_EQ(lines[i].speakerSource, renamed ? OptionalText("typed") : (i == 1 ? OptionalText("app:x") : none));
    }
  }
}

// Every m1 line shown as "Them" is relabelled, whatever its side or source: the unlabelled them
// line, the app-labelled one and a me line labelled "Them". Bob, the unlabelled me line and the
// empty label are left alone. m2's unlabelled line still shows "Them".
TEST(StoreRenameSpeaker, relabelsEveryLineShownUnderTheOldNameInThatMeetingOnly) {
  const Store store = twoMeetings();
  store.append({line("m1", Speaker::them, 0, 1), line("m1", Speaker::them, 1, 2, "w", "Them", "app:x"),
                line("m1", Speaker::me, 2, 3, "w", "Them"), line("m1", Speaker::them, 3, 4, "w", "Bob", "typed"),
                line("m1", Speaker::me, 4, 5), line("m1", Speaker::them, 5, 6, "w", "", "typed"),
                line("m2", Speaker::them, 0, 1)});
  store.renameSpeaker("m1", "Them", "Anna", SpeakerSource::calendar);

  const std::vector<TranscriptLine> lines = store.transcript("m1");
  EXPECT_EQ(shownNames(lines), (std::vector<std::string>{"Anna", "Anna", "Anna", "Bob", "Me", ""}));
  const std::vector<OptionalText> sources = {"calendar", "calendar", "calendar", "typed", std::nullopt, "typed"};
  for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i].speakerSource, sources[i]) << i;
  EXPECT_EQ(shownNames(store.transcript("m2")), std::vector<std::string>{"Them"});
}

// After trimming, the new name is canonically equivalent to the current one, so it counts as
// unchanged. The composed label and its typed source stay, and calendar is not written.
TEST(StoreRenameSpeaker, aCanonicallyEquivalentNameChangesNothing) {
  const Store store = twoMeetings();
  const std::string composed = "Jos\xC3\xA9";
  const std::string decomposed = "Jose\xCC\x81";
  store.append({line("m1", Speaker::them, 0, 1, "w", composed, "typed")});
  store.renameSpeaker("m1", composed, " " + decomposed, SpeakerSource::calendar);
  const std::vector<TranscriptLine> lines = store.transcript("m1");
  EXPECT_EQ(lines[0].speakerLabel, OptionalText(composed));
  EXPECT_EQ(lines[0].speakerSource, OptionalText("typed"));
}

// Lines come back by start time, with ties broken by id: b and c both start at 5, and b, stored
// first, comes first. A meeting id with no lines, here one that does not exist, gives an empty
// list.
TEST(StoreTranscript, ordersByStartThenId) {
  const Store store = twoMeetings();
  const std::vector<TranscriptLine> stored =
      store.append({line("m1", Speaker::me, 5, 6, "b"), line("m1", Speaker::me, 1, 2, "a"),
                    line("m1", Speaker::them, 5, 5.5, "c"), line("m2", Speaker::me, 0, 1)});
  EXPECT_EQ(store.transcript("m1"), (std::vector<TranscriptLine>{stored[1], stored[0], stored[2]}));
  EXPECT_TRUE(store.transcript("nobody").empty());
}

}  // namespace
}  // namespace vorn
