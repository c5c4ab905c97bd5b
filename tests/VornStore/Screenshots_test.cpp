// Tests of screenshot file names, listing and naming a folder's screenshots, and the merged timeline.
#include "VornStore/Screenshots.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "TestSupport.hpp"

namespace vorn {
namespace {

namespace fs = std::filesystem;
using testing::TemporaryDirectory;
using testing::writeFile;

// Checks how a screenshot offset in seconds becomes a file name and how a path parses back to an
// offset. It also checks which directory entries count as screenshots, how a free name is picked
// for a new screenshot, and how lines and screenshots merge into one timeline. Names hold a
// rounded millisecond count zero-padded to at least ten digits. Negative and NaN offsets clamp to
// zero, and counts past the signed 64-bit range are capped. Parsing keeps the path exactly as
// given, so paths and offsets can be compared whole.
constexpr double kInfinity = std::numeric_limits<double>::infinity();
// This is the name for the largest signed 64-bit millisecond count, which offsets too large to fit
// are expected to produce.
constexpr const char* kLargestName = "shot_9223372036854775807.png";

// Reduces a listing to bare file names so that order can be compared as plain strings.
std::vector<std::string> namesOf(const std::vector<MeetingScreenshot>& screenshots) {
  std::vector<std::string> names;
  for (const MeetingScreenshot& screenshot : screenshots) names.push_back(screenshot.url().filename().string());
  return names;
}

std::vector<std::string> idsOf(const std::vector<TranscriptItem>& items) {
  std::vector<std::string> ids;
  for (const TranscriptItem& item : items) ids.push_back(item.id());
  return ids;
}

// Builds a one-second line by me in meeting m1 at the given start, with its id left out unless one
// is given.
TranscriptLine lineAt(double start, std::optional<std::int64_t> id = std::nullopt) {
  return TranscriptLine(id, "m1", Speaker::me, start, start + 1, "hi");
}

// The name comes from fileName itself, so the offset and the name always agree; the folder is
// never created.
MeetingScreenshot shotAt(double offset) {
  return MeetingScreenshot(fs::path("shots") / MeetingScreenshot::fileName(offset), offset);
}

TEST(Screenshots, namesAFileByItsMilliseconds) {
  struct Case {
    double offset;
    const char* expected;
  };
  // 0.0625 s is 62.5 ms, which rounds up to 63. 12345.6784 s is 12345678.4 ms, which rounds down
  // to 12345678. 10000000 s is 10^10 ms, which has eleven digits, so ten is only a minimum width.
  // 9.3e15 s is 9.3e18 ms, which is past 9223372036854775807 and so is capped.
  const Case cases[] = {
      {0, "shot_0000000000.png"},
      {-2.5, "shot_0000000000.png"},
      {std::nan(""), "shot_0000000000.png"},
      {-kInfinity, "shot_0000000000.png"},
      {0.0625, "shot_0000000063.png"},  // half a millisecond goes up
      {0.0004, "shot_0000000000.png"},
      {1.5, "shot_0000001500.png"},
      {12345.6784, "shot_0012345678.png"},
      {3000000, "shot_3000000000.png"},
      {10000000, "shot_10000000000.png"},
      {9.2e15, "shot_9200000000000000000.png"},
      // Counts beyond the 64-bit range are capped.
      {9.3e15, kLargestName},
      {1e300, kLargestName},
      {kInfinity, kLargestName},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    EXPECT_EQ(MeetingScreenshot::fileName(c.offset), c.expected);
  }
  // The extension is lower case, and parsing rejects the upper-case form.
  EXPECT_EQ(MeetingScreenshot::fileExtension, "png");
}

TEST(Screenshots, readsTheOffsetBackFromTheName) {
  struct Case {
    const char* name;
    std::optional<double> offset;
  };
  // Parsing accepts one optional sign, any zero padding and underscores around the number. It
  // rejects an inner underscore, letters, spaces, other casing, a missing or extra suffix, a
  // leading dot, and any count outside the signed 64-bit range. The bounds 9223372036854775807 and
  // -9223372036854775808 are still read.
  const Case cases[] = {
      {"shot_0000001500.png", 1.5},
      {"shot_1500.png", 1.5},
      {"shot_-250.png", -0.25},
      {"shot_+250.png", 0.25},
      {"shot__1500.png", 1.5},
      {"_shot_1500.png", 1.5},
      {"shot_1500_.png", 1.5},
      {"shot_9223372036854775807.png", 9223372036854775807.0 / 1000},
      {"shot_-9223372036854775808.png", -9223372036854775808.0 / 1000},
      {"shot_15_00.png", std::nullopt},
      {"shot_1500.PNG", std::nullopt},
      {"Shot_1500.png", std::nullopt},
      {"shot_15a.png", std::nullopt},
      {"shot_ 1500.png", std::nullopt},
      {"shot_99999999999999999999.png", std::nullopt},
      {"shot_9223372036854775808.png", std::nullopt},
      {"shot_1500.png.bak", std::nullopt},
      {"shot_1500", std::nullopt},
      {"shot_.png", std::nullopt},
      {"shot_+.png", std::nullopt},
      {"shot_+-5.png", std::nullopt},
      {"shot_--5.png", std::nullopt},
      {"shot_5-.png", std::nullopt},
      {".png", std::nullopt},
      {".shot_1500.png", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The folders are kept so the check below can show that the path given is the path stored.
    const fs::path url = fs::path("meetings") / "m1" / "screenshots" / c.name;
    const std::optional<MeetingScreenshot> screenshot = MeetingScreenshot::fromURL(url);
    // Asserting here stops the loop before an empty optional would be dereferenced.
    ASSERT_EQ(screenshot.has_value(), c.offset.has_value());
    if (!screenshot) continue;
    EXPECT_EQ(screenshot->offset(), *c.offset);
    EXPECT_EQ(screenshot->url(), url);
  }
}

TEST(Screenshots, aWrittenNameReadsBackToItsMilliseconds) {
  for (double offset : {0.0, 0.0625, 1.5, 12345.6784, 1e7, 9.2e15, kInfinity}) {
    SCOPED_TRACE(offset);
    const std::string name = MeetingScreenshot::fileName(offset);
    const std::optional<MeetingScreenshot> screenshot = MeetingScreenshot::fromURL(name);
    ASSERT_TRUE(screenshot.has_value());
    // Dropping the five characters of "shot_" and the four of ".png" leaves only the digits.
    const std::string digits = name.substr(5, name.size() - 9);
    EXPECT_EQ(screenshot->offset(), static_cast<double>(std::strtoll(digits.c_str(), nullptr, 10)) / 1000);
  }
}

// Lexically "shot_0000003000.png" sorts before "shot_1000.png", so the expected order proves the
// sort is by offset. The upper-case extension, the text file, hidden names and the ".d" suffix are
// all left out.
TEST(Screenshots, listsAFolderInOffsetOrder) {
  TemporaryDirectory folder;
  for (const char* name : {"shot_0000003000.png", "shot_1000.png", "notes.txt", "shot_2000.PNG", ".DS_Store",
                           "._shot_0000002000.png", ".shot_2500.png"})
    writeFile(folder / name, "");
  fs::create_directory(folder / "shot_4000.png.d");

  const std::vector<MeetingScreenshot> screenshots = MeetingScreenshot::list(folder.path());
  ASSERT_EQ(namesOf(screenshots), (std::vector<std::string>{"shot_1000.png", "shot_0000003000.png"}));
  EXPECT_EQ(screenshots[0], MeetingScreenshot(folder / "shot_1000.png", 1.0));
  EXPECT_EQ(screenshots[1], MeetingScreenshot(folder / "shot_0000003000.png", 3.0));
}

// A directory and a dangling link both pass because only names are checked; the folder itself
// being hidden does not matter either.
TEST(Screenshots, listsEntriesWithoutLookingAtTheirKind) {
  TemporaryDirectory parent;
  const fs::path folder = parent / ".hidden";
  fs::create_directory(folder);
  fs::create_directory(folder / "shot_2000.png");
  fs::create_symlink(parent / "gone", folder / "shot_1000.png");
  EXPECT_EQ(namesOf(MeetingScreenshot::list(folder)), (std::vector<std::string>{"shot_1000.png", "shot_2000.png"}));
}

// A missing folder, a path below a missing folder and a regular file all give an empty list rather
// than an error.
TEST(Screenshots, aFolderThatCannotBeReadListsAsEmpty) {
  TemporaryDirectory parent;
  writeFile(parent / "file", "shot_1000.png");
  for (const fs::path& folder : {parent / "missing", parent / "missing" / "deeper", parent / "file"}) {
    SCOPED_TRACE(folder.string());
    EXPECT_TRUE(MeetingScreenshot::list(folder).empty());
  }
}

// The search starts at fileName(1.5), which is shot_0000001500.png, and steps up one millisecond
// per taken name. An unpadded name with the same offset does not block the padded one, and a
// dangling link counts as free.
TEST(Screenshots, findsTheFirstFreeNameForANewScreenshot) {
  struct Case {
    const char* label;
    std::vector<const char*> files;
    std::vector<const char*> danglingLinks;
    const char* expected;
  };
  const Case cases[] = {
      {"empty folder", {}, {}, "shot_0000001500.png"},
      {"taken names", {"shot_0000001500.png", "shot_0000001501.png"}, {}, "shot_0000001502.png"},
      {"unpadded name", {"shot_1500.png"}, {}, "shot_0000001500.png"},
      {"dangling link", {"shot_0000001500.png"}, {"shot_0000001501.png"}, "shot_0000001501.png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TemporaryDirectory folder;
    for (const char* name : c.files) writeFile(folder / name, "");
    for (const char* name : c.danglingLinks) fs::create_symlink(folder / "nowhere", folder / name);
    EXPECT_EQ(MeetingScreenshot::newURL(folder.path(), 1.5), folder / c.expected);
  }
}

// Both a link that resolves and a directory count as taken, so 1500 and 1501 are skipped and 1502
// is chosen.
TEST(Screenshots, aLinkToAFileOrAFolderTakesTheName) {
  TemporaryDirectory folder;
  writeFile(folder / "target", "");
  fs::create_symlink(folder / "target", folder / "shot_0000001500.png");
  fs::create_directory(folder / "shot_0000001501.png");
  EXPECT_EQ(MeetingScreenshot::newURL(folder.path(), 1.5), folder / "shot_0000001502.png");
}

// The folder need not exist, and a negative offset clamps to the zero name.
TEST(Screenshots, newNamesInAMissingFolderAndAtTheLargestCount) {
  TemporaryDirectory parent;
  EXPECT_EQ(MeetingScreenshot::newURL(parent / "missing", 1.5), parent / "missing" / "shot_0000001500.png");
  EXPECT_EQ(MeetingScreenshot::newURL(parent.path(), -3), parent / "shot_0000000000.png");
  // There is no name after the largest count: the search ends there even when it is taken.
  writeFile(parent / kLargestName, "");
  EXPECT_EQ(MeetingScreenshot::newURL(parent.path(), kInfinity), parent / kLargestName);
}

// Paths compare as text, so a doubled separator differs. Offsets compare with ==, so a NaN offset
// differs even from itself.
TEST(Screenshots, screenshotsEqualByLocationTextAndExactOffset) {
  const MeetingScreenshot shot(fs::path("a") / "shot_1000.png", 1.0);
  EXPECT_EQ(shot, MeetingScreenshot(fs::path("a") / "shot_1000.png", 1.0));
  EXPECT_FALSE(shot == MeetingScreenshot(fs::path("a") / "shot_1000.png", 1.001));
  EXPECT_FALSE(shot == MeetingScreenshot(fs::path("a//shot_1000.png"), 1.0));
  const MeetingScreenshot notANumber("a", std::nan(""));
  EXPECT_FALSE(notANumber == notANumber);
}

TEST(TranscriptItem, mergesLinesAndScreenshotsAsTheyCome) {
  struct Case {
    const char* label;
    std::vector<TranscriptLine> lines;
    std::vector<MeetingScreenshot> screenshots;
    std::vector<double> times;
    std::vector<bool> isLine;
  };
  const Case cases[] = {
      {"a shot at a line's start comes after it",
       {lineAt(0), lineAt(5), lineAt(10)},
       {shotAt(5), shotAt(7), shotAt(12)},
       {0, 5, 5, 7, 10, 12},
       {true, true, false, false, true, false}},
      {"a shot not before the line holds back the ones after it",
       {lineAt(0), lineAt(5), lineAt(10)},
       {shotAt(6), shotAt(3), shotAt(12)},
       {0, 5, 6, 3, 10, 12},
       {true, true, false, false, true, false}},
      {"no lines", {}, {shotAt(7), shotAt(2)}, {7, 2}, {false, false}},
      {"no screenshots", {lineAt(4), lineAt(1)}, {}, {4, 1}, {true, true}},
      {"nothing", {}, {}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::vector<TranscriptItem> items = TranscriptItem::merge(c.lines, c.screenshots);
    std::vector<double> times;
    std::vector<bool> isLine;
    for (const TranscriptItem& item : items) {
      times.push_back(item.time());
      // The payload is a variant, so its active alternative tells a line from a screenshot.
      isLine.push_back(std::holds_alternative<TranscriptLine>(item.payload));
    }
    EXPECT_EQ(times, c.times);
    EXPECT_EQ(isLine, c.isLine);
  }
}

// The shot at 1.5 comes before the line at 5. Screenshot ids are "shot-" plus the file name, and
// line ids are "line-", the line id, "-" and the start.
TEST(TranscriptItem, mergeKeepsEveryPayloadWhole) {
  const TranscriptLine line = lineAt(5, 9);
  const MeetingScreenshot shot = shotAt(1.5);
  const std::vector<TranscriptItem> items = TranscriptItem::merge({line}, {shot});
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0], TranscriptItem{shot});
  EXPECT_EQ(items[1], TranscriptItem{line});
  EXPECT_EQ(idsOf(items), (std::vector<std::string>{"shot-shot_0000001500.png", "line-9-5.0"}));
}

// Items equal only when they hold the same alternative with equal payloads, and a NaN start keeps
// two lines from ever being equal.
TEST(TranscriptItem, itemsEqualOnlyInTheSameCase) {
  const TranscriptItem line{lineAt(1, 3)};
  EXPECT_EQ(line, TranscriptItem{lineAt(1, 3)});
  EXPECT_FALSE(line == TranscriptItem{lineAt(1, 4)});
  EXPECT_FALSE(line == TranscriptItem{shotAt(1)});
  EXPECT_FALSE(TranscriptItem{lineAt(std::nan(""))} == TranscriptItem{lineAt(std::nan(""))});
}

TEST(TranscriptItem, idsShowTheStartAsAShortestDouble) {
  struct Case {
    std::optional<std::int64_t> id;
    double start;
    const char* expected;
  };
  // The start is printed as the shortest text that reads back, with ".0" added to whole numbers. A
  // missing line id shows as 0, and a negative value adds a second hyphen.
  const Case cases[] = {
      {42, 12.25, "line-42-12.25"},
      {std::nullopt, 3, "line-0-3.0"},
      {std::nullopt, 0, "line-0-0.0"},
      {std::nullopt, -1.5, "line-0--1.5"},
      {7, 0.1, "line-7-0.1"},
      {7, 100000, "line-7-100000.0"},
      {7, 0.001, "line-7-0.001"},
      {7, 1234.5678, "line-7-1234.5678"},
      {7, 999999999999999.9, "line-7-999999999999999.9"},
      {-1, 2, "line--1-2.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ((TranscriptItem{lineAt(c.start, c.id)}.id()), c.expected);
  }
  // The same start without an id gives the same id twice.
  EXPECT_EQ(TranscriptItem{lineAt(2.5)}.id(), TranscriptItem{lineAt(2.5)}.id());
}

// These starts are at the extremes of the double range, from the smallest subnormal to the largest
// finite value.
TEST(TranscriptItem, idsOfVerySmallAndLargeStartsReadBack) {
  for (double start : {1e-7, -2.5e-4, 5e-324, 1e15, 1.234567890123456e15, 1e16, 1e300,
                       std::numeric_limits<double>::max()}) {
    SCOPED_TRACE(start);
    const std::string id = TranscriptItem{lineAt(start)}.id();
    const std::string text = id.substr(std::string("line-0-").size());
    // A "." or "e" keeps the text from looking like an integer, and strtod must then give back the
    // exact double.
    EXPECT_NE(text.find_first_of(".e"), std::string::npos) << text;
    EXPECT_EQ(std::strtod(text.c_str(), nullptr), start) << text;
  }
  EXPECT_EQ(TranscriptItem{lineAt(kInfinity)}.id(), "line-0-inf");
}

}  // namespace
}  // namespace vorn
