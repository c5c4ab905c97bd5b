// Temporary directories and file helpers for the tests.
#include "TestSupport.hpp"

#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace vorn::testing {

TemporaryDirectory::TemporaryDirectory() {
  // mkdtemp replaces the six X characters in place and creates the folder, so the name is only
  // known afterwards and is taken from the changed pattern.
  std::string pattern = (std::filesystem::temp_directory_path() / "vorn-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create a temporary directory");
  path_ = pattern;
}

TemporaryDirectory::~TemporaryDirectory() {
  std::error_code ignored;
  // Owner permissions are added back to the top folder first, so a test that took them away does
  // not stop remove_all from clearing it; errors go to `ignored` instead of being thrown from the
  // destructor.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  // A file that cannot be opened yields an empty string.
  bytes << in.rdbuf();
  return bytes.str();
}

void writeFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string xmlPropertyList(const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
         "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
         "<plist version=\"1.0\">\n" +
         body + "\n</plist>\n";
}

namespace {

// The marker of a text object of `count` units, with the longer count form from 15 units on.
std::string textHeader(unsigned type, std::size_t count) {
  // Counts under 15 fit in the low four bits, e.g. type 0x5 with 3 units gives the single byte
  // 0x53; from 15 on the low bits are 0xF and a one-byte integer follows, so 20 units gives 0x5F,
  // 0x10, 20.
  if (count < 15) return std::string(1, static_cast<char>((type << 4) | count));
  return std::string{static_cast<char>((type << 4) | 0xF), '\x10', static_cast<char>(count)};
}

std::string dictionaryOfOne(std::string_view key, const std::string& valueObject) {
  std::string out = "bplist00";
  std::string offsets;
  // Records each object's start in the offset table, one byte per offset, in the order the objects
  // are added; that order is the index the dictionary's references use.
  const auto object = [&](const std::string& bytes) {
    offsets += static_cast<char>(out.size());
    out += bytes;
  };
  // The dictionary comes first, with one pair whose key and value refer to objects 1 and 2, added
  // next.
  object(std::string{'\xD1', '\x01', '\x02'});
  object(textHeader(0x5, key.size()) + std::string(key));
  object(valueObject);
  const std::size_t tableOffset = out.size();
  out += offsets;
  // Trailer: six unused bytes, one-byte offsets and references, three objects, the first at the top.
  out += std::string(6, '\0') + "\x01\x01" + std::string(7, '\0') + "\x03" + std::string(8, '\0') +
         std::string(7, '\0') + static_cast<char>(tableOffset);
  return out;
}

}  // namespace

std::string binaryPropertyList(std::string_view key, std::string_view asciiValue) {
  return dictionaryOfOne(key, textHeader(0x5, asciiValue.size()) + std::string(asciiValue));
}

std::string binaryPropertyList(std::string_view key, std::u16string_view utf16Value) {
  std::string value = textHeader(0x6, utf16Value.size());
  for (char16_t unit : utf16Value) {
    // Each unit is written high byte first, and the header counts units, not bytes.
    value += static_cast<char>(unit >> 8);
    value += static_cast<char>(unit & 0xFF);
  }
  return dictionaryOfOne(key, value);
}

}  // namespace vorn::testing
