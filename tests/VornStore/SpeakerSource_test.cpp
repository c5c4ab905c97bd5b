// Tests of speaker sources and of the names a person gave, carried from an old transcript to a new one.
#include "VornStore/SpeakerSource.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "VornStore/Models.hpp"

namespace vorn {
namespace {

using OptionalText = std::optional<std::string>;

// Used as a start or an end time to show that a time which is not a number adds no seconds to any
// name's count.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// app puts "app:" in front of any identifier, the empty one included, and appID on that result
// gives the identifier back unchanged.
TEST(SpeakerSource, appMakesTheValueThatAppIDReadsBack) {
  EXPECT_EQ(SpeakerSource::app("us.zoom.xos"), "app:us.zoom.xos");
  EXPECT_EQ(SpeakerSource::app(""), "app:");
  EXPECT_EQ(SpeakerSource::appID(SpeakerSource::app("us.zoom.xos")), OptionalText("us.zoom.xos"));
}

// appID returns an identifier only when the source begins with the exact lowercase "app:" and the
// colon stays a character of its own. A mark that joins onto the colon therefore gives no
// identifier. A source that is missing, wrongly capitalised or shorter than the prefix gives none
// either.
TEST(SpeakerSource, appIDTakesTheTextAfterAWholeCharacterPrefix) {
  const struct {
    OptionalText source;
    OptionalText appID;
  } cases[] = {
      {"app:", ""},
      {"app:com.microsoft.teams", "com.microsoft.teams"},
      {"app:\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},  // a precomposed letter after the colon is its own character
      {"app:\xCC\x81x", std::nullopt},                  // U+0301 joins the colon into another character
      {"app:\xE2\x80\x8Dx", std::nullopt},              // so does U+200D ZERO WIDTH JOINER
      {"app:\xFF", "\xFF"},                             // ill-formed bytes join nothing
      {"App:zoom", std::nullopt},
      {"ap", std::nullopt},
      {"typed", std::nullopt},
      {std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source.value_or("<none>"));
    EXPECT_EQ(SpeakerSource::appID(c.source), c.appID);
  }
}

// isHuman compares the whole text exactly. A change of case, a trailing blank, an app source (even
// "app:typed"), an empty text or no source at all is never human.
TEST(SpeakerSource, onlyTypedAndCalendarAreHuman) {
  const struct {
    OptionalText source;
    bool human;
  } cases[] = {
      {"typed", true},  {"calendar", true}, {"Typed", false}, {"typed ", false},
      {"app:", false},  {"app:typed", false}, {"", false},    {std::nullopt, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source.value_or("<none>"));
    EXPECT_EQ(SpeakerSource::isHuman(c.source), c.human);
  }
}

// describe gives fixed wording for typed and calendar sources without calling the lookup. For an
// app source it calls the lookup once with the identifier, even an empty one, and falls back to
// "Name from the meeting app" when there is no answer. A text that is not a recognised source
// gives no description and asks nothing.
TEST(SpeakerSource, describeNamesTheSourceAndAsksTheLookupOnlyForApps) {
  const struct {
    OptionalText source;
    OptionalText lookupAnswer;
    OptionalText description;
    std::vector<std::string> asked;
  } cases[] = {
      {std::nullopt, "Zoom", std::nullopt, {}},
      {"calendar", "Zoom", "Name from the calendar", {}},
      {"typed", "Zoom", "Name typed by you", {}},
      {"app:us.zoom.xos", "Zoom", "Name from Zoom", {"us.zoom.xos"}},
      {"app:us.zoom.xos", std::nullopt, "Name from the meeting app", {"us.zoom.xos"}},
      {"app:", std::nullopt, "Name from the meeting app", {""}},
      {"app:\xCC\x81", "Zoom", std::nullopt, {}},
      {"Calendar", "Zoom", std::nullopt, {}},
      {"", "Zoom", std::nullopt, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source.value_or("<none>"));
    // asked records every identifier passed to the lookup, so each case also proves which sources
    // never reach it.
    std::vector<std::string> asked;
    const OptionalText description = SpeakerSource::describe(c.source, [&](std::string_view appID) {
      asked.emplace_back(appID);
      return c.lookupAnswer;
    });
    EXPECT_EQ(description, c.description);
    EXPECT_EQ(asked, c.asked);
  }
}

// Builds a line of meeting "m1" with no id and fixed words, so that only the side, the times, the
// label and the source differ between cases.
TranscriptLine line(Speaker speaker, double start, double end, OptionalText label = std::nullopt,
                    OptionalText source = std::nullopt) {
  return TranscriptLine(std::nullopt, "m1", speaker, start, end, "words", std::move(label), std::move(source));
}

// The label and source expected on one result line; when both are empty, the line is left unnamed.
struct Named {
  OptionalText label;
  OptionalText source;
};

// keepingHumanNames carries a name from old lines whose source is exactly typed or calendar onto
// new lines of the same side. A name is carried only when its overlap covers at least half the new
// seconds of its group; in every case here, each side's new lines form one group. For "exactly
// half": the new lines last 6 + 6 = 12 seconds, Anna's 0–10 overlaps 6 of them, so both lines take
// Anna. Ending the second line at 27 gives 6 of 13, and neither line is named.
TEST(KeepingHumanNames, carriesANameThatCoversAtLeastHalfOfItsCluster) {
  constexpr Speaker me = Speaker::me;
  constexpr Speaker them = Speaker::them;
  const std::string typed(SpeakerSource::typed);
  const std::string calendar(SpeakerSource::calendar);
  const Named unnamed{};
  const std::string eAcute = "\xC3\xA9";            // U+00E9
  const std::string eCombining = "e\xCC\x81";       // e U+0301, canonically equivalent
  // Ties in seconds go to the name that sorts first by bytes after composing it. "Bea" beats
  // "Carl", "Zed" beats "ann", and "f" beats e with an acute, because the composed é starts with
  // byte 0xC3, although the decomposed spelling starts with 'e'. Equivalent spellings add up: 4 +
  // 4 = 8 of 14 seconds beats Bea's 6, and the spelling and source of the latest line win.
  const struct Case {
    const char* name;
    std::vector<TranscriptLine> old;
    std::vector<TranscriptLine> lines;
    std::vector<Named> expected;
  } cases[] = {
      {"no person-given old line",
       {line(them, 0, 10, "Anna"), line(them, 0, 10, "Anna", "app:zoom"), line(them, 0, 10, "Anna", "Typed")},
       {line(them, 0, 10)},
       {unnamed}},
      {"six of ten seconds",
       {line(them, 0, 10, "Anna", typed)},
       {line(them, 0, 6), line(them, 20, 24)},
       {{"Anna", typed}, {"Anna", typed}}},
      {"exactly half",
       {line(them, 0, 10, "Anna", typed)},
       {line(them, 0, 6), line(them, 20, 26)},
       {{"Anna", typed}, {"Anna", typed}}},
      {"just below half",
       {line(them, 0, 10, "Anna", typed)},
       {line(them, 0, 6), line(them, 20, 27)},
       {unnamed, unnamed}},
      {"equal seconds: the smaller text",
       {line(them, 0, 5, "Carl", typed), line(them, 5, 10, "Bea", typed)},
       {line(them, 0, 10)},
       {{"Bea", typed}}},
      {"equal seconds: capitals come first",
       {line(them, 0, 5, "ann", typed), line(them, 5, 10, "Zed", typed)},
       {line(them, 0, 10)},
       {{"Zed", typed}}},
      {"equal seconds: ordered in composed form",
       {line(them, 0, 5, eCombining, typed), line(them, 5, 10, "f", typed)},
       {line(them, 0, 10)},
       {{"f", typed}}},
      {"canonically equivalent names add up; the latest contribution names the source",
       {line(them, 0, 4, eCombining, typed), line(them, 4, 8, eAcute, calendar), line(them, 8, 14, "Bea", typed)},
       {line(them, 0, 14)},
       {{eAcute, calendar}}},
      {"one name with two sources takes the source of the last overlap",
       {line(them, 0, 5, "Anna", typed), line(them, 5, 10, "Anna", calendar)},
       {line(them, 0, 10)},
       {{"Anna", calendar}}},
      {"the other side casts no vote",
       {line(me, 0, 10, "Anna", typed)},
       {line(them, 0, 10)},
       {unnamed}},
      {"a person-given line without a label casts no vote",
       {line(them, 0, 10, std::nullopt, typed)},
       {line(them, 0, 10)},
       {unnamed}},
      {"a line of no length takes its cluster's decision",
       {line(them, 0, 10, "Anna", typed)},
       {line(them, 0, 10), line(them, 30, 30)},
       {{"Anna", typed}, {"Anna", typed}}},
      {"an app-suggested name gives way to a typed one",
       {line(them, 0, 10, "Robert", typed)},
       {line(them, 1, 9, "Bob", "app:us.zoom.xos"), line(them, 0, 10)},
       {{"Robert", typed}, {"Robert", typed}}},
      {"times that are no number add nothing",
       {line(them, 0, 10, "Anna", typed)},
       {line(them, 0, kNaN), line(them, kNaN, 4), line(them, 0, 6)},
       {{"Anna", typed}, {"Anna", typed}, {"Anna", typed}}},
      {"each side decides alone",
       {line(them, 0, 10, "Anna", typed), line(me, 0, 10, "Ola", calendar)},
       {line(me, 0, 10), line(them, 0, 4), line(them, 10, 20)},
       {{"Ola", calendar}, unnamed, unnamed}},
  };
  // A line of no length, or one whose time is not a number, adds no seconds but still takes its
  // group's decision. In the NaN case only the 0–6 line counts, so Anna covers 6 of 6 seconds and
  // all three lines are named.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<TranscriptLine> result = TranscriptLine::keepingHumanNames(c.old, c.lines);
    // The result must have exactly one line for each new line, in the same order.
    ASSERT_EQ(result.size(), c.expected.size());
    // Labels are compared byte for byte: the carried spelling is the one written.
    for (std::size_t i = 0; i < result.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(result[i].speakerLabel, c.expected[i].label);
      EXPECT_EQ(result[i].speakerSource, c.expected[i].source);
    }
  }
}

// Apart from the carried name, the result must equal the input exactly: ids 7 and 3, the text
// "hello", the me lines and their order are all kept. Only the them line gains Anna with source
// "typed".
TEST(KeepingHumanNames, changesNothingButNamesAndKeepsOrderAndIds) {
  const std::vector<TranscriptLine> old = {line(Speaker::them, 0, 10, "Anna", std::string(SpeakerSource::typed))};
  std::vector<TranscriptLine> lines = {line(Speaker::me, 0, 3), line(Speaker::them, 0, 10), line(Speaker::me, 3, 4)};
  lines[0].id = 7;
  lines[1].id = 3;
  lines[1].text = "hello";
  const std::vector<TranscriptLine> result = TranscriptLine::keepingHumanNames(old, lines);
  std::vector<TranscriptLine> expected = lines;
  expected[1].speakerLabel = "Anna";
  expected[1].speakerSource = "typed";
  EXPECT_EQ(result, expected);
}

}  // namespace
}  // namespace vorn
