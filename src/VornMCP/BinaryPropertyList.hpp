// Texts of a binary property list's top-level dictionary, read whole, NUL characters included.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vorn {

struct BinaryPropertyList {
  BinaryPropertyList() = delete;

  // Returns the text under `key` in the top-level dictionary of a binary property list, as UTF-8 with every
  // character it holds; none when the bytes are not such a list, or the value is missing or not a text.
  static std::optional<std::string> topLevelText(std::string_view bytes, std::string_view key);
};

}  // namespace vorn
