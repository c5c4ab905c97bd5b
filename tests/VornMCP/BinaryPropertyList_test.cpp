// Tests of reading one text of a binary property list whole, and of surviving damaged bytes.
#include "VornMCP/BinaryPropertyList.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "TestSupport.hpp"

namespace vorn {
namespace {

using vorn::testing::binaryPropertyList;

// Each case compares the whole optional result, so a missing key, a text property list or no bytes
// at all must give nullopt and never an empty string.
TEST(BinaryPropertyList, readsTheTextUnderTheKey) {
  // NULs survive in either encoding: U+00E9, NUL, x is three UTF-16 units but four UTF-8 bytes,
  // because U+00E9 takes two, and a lone high surrogate comes out as U+FFFD. A key that differs
  // only in case does not match.
  const struct {
    const char* name;
    std::string bytes;
    std::string key;
    std::optional<std::string> expected;
  } cases[] = {
      {"ascii with NUL", binaryPropertyList("k", std::string_view("a\0b", 3)), "k", std::string("a\0b", 3)},
      {"long ascii", binaryPropertyList("k", std::string_view("0123456789abcdefghij")), "k", "0123456789abcdefghij"},
      {"utf-16 with NUL", binaryPropertyList("k", std::u16string_view(u"\u00E9\0x", 3)), "k",
       std::string("\u00E9\0x", 4)},
      {"lone surrogate", binaryPropertyList("k", std::u16string_view(u"a\xD800", 2)), "k", "a\uFFFD"},
      {"other key", binaryPropertyList("k", std::string_view("v")), "K", std::nullopt},
      {"xml", vorn::testing::xmlPropertyList("<dict><key>k</key><string>v</string></dict>"), "k", std::nullopt},
      {"nothing", "", "k", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(BinaryPropertyList::topLevelText(c.bytes, c.key), c.expected);
  }
}

TEST(BinaryPropertyList, damagedBytesGiveNoneOrAText) {
  const std::string whole = binaryPropertyList("key", std::string_view("value\0!", 7));
  // Every proper prefix, from zero bytes up to one byte short of the whole list, must give no
  // text.
  for (std::size_t length = 0; length < whole.size(); ++length) {
    SCOPED_TRACE(length);
    EXPECT_EQ(BinaryPropertyList::topLevelText(whole.substr(0, length), "key"), std::nullopt);
  }
  // Every byte set to every value: offsets, counts and references that point anywhere must be caught.
  for (std::size_t at = 0; at < whole.size(); ++at) {
    // Each position takes each of the 256 byte values once, so every single-byte change is tried.
    for (int value = 0; value < 256; ++value) {
      std::string damaged = whole;
      damaged[at] = static_cast<char>(value);
      const std::optional<std::string> text = BinaryPropertyList::topLevelText(damaged, "key");
      if (text) {
        // A damaged list may still give a text; only its size is checked, at most three bytes per
        // input byte.
        EXPECT_LE(text->size(), damaged.size() * 3);
      }
    }
  }
}

}  // namespace
}  // namespace vorn
