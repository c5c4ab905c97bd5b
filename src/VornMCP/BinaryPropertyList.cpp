// A reader of the "bplist00" layout just deep enough to find one text of the top-level dictionary.
// libplist reads the same files but ends every text at its first NUL character.
#include "VornMCP/BinaryPropertyList.hpp"

#include <unicode/unistr.h>

#include <cstdint>

namespace vorn {

namespace {

constexpr std::string_view kMagic = "bplist00";
constexpr std::size_t kTrailerSize = 32;
constexpr unsigned kAsciiText = 0x5;
constexpr unsigned kUtf16Text = 0x6;
constexpr unsigned kDictionary = 0xD;
constexpr unsigned kInteger = 0x1;

struct ObjectHeader {
  unsigned type;
  std::uint64_t count;
  std::uint64_t payload;
};

// Every read is checked against the end of the bytes, so a damaged file gives none instead of a crash.
class Layout {
 public:
  static std::optional<Layout> of(std::string_view bytes) {
    if (bytes.size() < kMagic.size() + kTrailerSize || bytes.substr(0, kMagic.size()) != kMagic) return std::nullopt;
    Layout layout(bytes);
    const std::uint64_t trailer = bytes.size() - kTrailerSize;
    const auto offsetSize = layout.number(trailer + 6, 1);
    const auto referenceSize = layout.number(trailer + 7, 1);
    const auto objectCount = layout.number(trailer + 8, 8);
    const auto topObject = layout.number(trailer + 16, 8);
    const auto offsetTable = layout.number(trailer + 24, 8);
    if (!offsetSize || !referenceSize || !objectCount || !topObject || !offsetTable) return std::nullopt;
    layout.offsetSize_ = *offsetSize;
    layout.referenceSize_ = *referenceSize;
    layout.objectCount_ = *objectCount;
    layout.topObject_ = *topObject;
    layout.offsetTable_ = *offsetTable;
    return layout;
  }

  std::optional<ObjectHeader> top() const { return object(topObject_); }

  // The header of the object with the given number.
  std::optional<ObjectHeader> object(std::uint64_t index) const {
    // No object of a file lies beyond its bytes; the bounds also keep the sums below from overflowing.
    if (index >= objectCount_ || index > bytes_.size() || offsetTable_ > bytes_.size()) return std::nullopt;
    const auto offset = number(offsetTable_ + index * offsetSize_, offsetSize_);
    if (!offset) return std::nullopt;
    const auto marker = number(*offset, 1);
    if (!marker) return std::nullopt;
    ObjectHeader header{static_cast<unsigned>(*marker >> 4), *marker & 0xF, *offset + 1};
    if (header.count == 0xF) {
      // A longer count follows as an integer object of 2^n bytes.
      const auto countMarker = number(header.payload, 1);
      if (!countMarker || (*countMarker >> 4) != kInteger) return std::nullopt;
      const std::uint64_t width = std::uint64_t{1} << (*countMarker & 0xF);
      const auto count = number(header.payload + 1, width);
      if (!count) return std::nullopt;
      header.count = *count;
      header.payload += 1 + width;
    }
    return header;
  }

  // The object number stored in the `position`-th reference after `payload`.
  std::optional<std::uint64_t> reference(std::uint64_t payload, std::uint64_t position) const {
    if (position > bytes_.size()) return std::nullopt;
    return number(payload + position * referenceSize_, referenceSize_);
  }

  // The text of an object, as UTF-8; none when it is not a text.
  std::optional<std::string> text(const ObjectHeader& header) const {
    if (header.type == kAsciiText) {
      const auto bytes = slice(header.payload, header.count);
      if (!bytes) return std::nullopt;
      return std::string(*bytes);
    }
    if (header.type != kUtf16Text || header.count > bytes_.size()) return std::nullopt;
    const auto bytes = slice(header.payload, header.count * 2);
    if (!bytes) return std::nullopt;
    std::u16string units;
    units.reserve(header.count);
    for (std::size_t i = 0; i < bytes->size(); i += 2) {
      units.push_back(static_cast<char16_t>((static_cast<unsigned char>((*bytes)[i]) << 8) |
                                            static_cast<unsigned char>((*bytes)[i + 1])));
    }
    std::string utf8;
    icu::UnicodeString(units.data(), static_cast<int32_t>(units.size())).toUTF8String(utf8);
    return utf8;
  }

 private:
  explicit Layout(std::string_view bytes) : bytes_(bytes) {}

  // The big-endian unsigned number of `width` bytes at `offset`.
  std::optional<std::uint64_t> number(std::uint64_t offset, std::uint64_t width) const {
    const auto bytes = slice(offset, width);
    if (!bytes || width == 0 || width > 8) return std::nullopt;
    std::uint64_t value = 0;
    for (char byte : *bytes) value = (value << 8) | static_cast<unsigned char>(byte);
    return value;
  }

  std::optional<std::string_view> slice(std::uint64_t offset, std::uint64_t length) const {
    if (offset > bytes_.size() || length > bytes_.size() - offset) return std::nullopt;
    return bytes_.substr(static_cast<std::size_t>(offset), static_cast<std::size_t>(length));
  }

  std::string_view bytes_;
  std::uint64_t offsetSize_ = 0;
  std::uint64_t referenceSize_ = 0;
  std::uint64_t objectCount_ = 0;
  std::uint64_t topObject_ = 0;
  std::uint64_t offsetTable_ = 0;
};

}  // namespace

std::optional<std::string> BinaryPropertyList::topLevelText(std::string_view bytes, std::string_view key) {
  const std::optional<Layout> layout = Layout::of(bytes);
  if (!layout) return std::nullopt;
  const std::optional<ObjectHeader> top = layout->top();
  if (!top || top->type != kDictionary || top->count > bytes.size()) return std::nullopt;
  // The keys' references come first, then the values' in the same order.
  for (std::uint64_t i = 0; i < top->count; ++i) {
    const auto keyIndex = layout->reference(top->payload, i);
    const auto keyHeader = keyIndex ? layout->object(*keyIndex) : std::nullopt;
    const auto keyText = keyHeader ? layout->text(*keyHeader) : std::nullopt;
    if (!keyText || *keyText != key) continue;
    const auto valueIndex = layout->reference(top->payload, top->count + i);
    const auto valueHeader = valueIndex ? layout->object(*valueIndex) : std::nullopt;
    return valueHeader ? layout->text(*valueHeader) : std::nullopt;
  }
  return std::nullopt;
}

}  // namespace vorn
