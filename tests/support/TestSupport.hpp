// Helpers shared by the tests: temporary directories and exact error-text checks.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace vorn::testing {

// A fresh directory under the system's temporary folder, removed with everything in it on destruction.
class TemporaryDirectory {
 public:
  TemporaryDirectory();
  ~TemporaryDirectory();
  TemporaryDirectory(const TemporaryDirectory&) = delete;
  TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// Reads a whole file as bytes.
std::string readFile(const std::filesystem::path& path);
// Writes bytes to a file, replacing it.
void writeFile(const std::filesystem::path& path, const std::string& bytes);
// An XML property list whose top-level element is `body`.
std::string xmlPropertyList(const std::string& body);
// A binary property list of one dictionary with one text, written byte by byte so that the text may hold
// anything, NUL characters included: an ASCII text object, or a UTF-16 one. Texts up to 255 units.
std::string binaryPropertyList(std::string_view key, std::string_view asciiValue);
std::string binaryPropertyList(std::string_view key, std::u16string_view utf16Value);

}  // namespace vorn::testing

// Expects `statement` to throw `type` whose what() equals `text` exactly.
#define EXPECT_THROW_MSG(statement, type, text)                        \
  do {                                                                 \
    try {                                                              \
      statement;                                                       \
      ADD_FAILURE() << "expected " #type " with: " << (text);          \
    } catch (const type& error) {                                      \
      EXPECT_EQ(std::string(error.what()), std::string(text));         \
    } catch (const std::exception& other) {                            \
      ADD_FAILURE() << "expected " #type ", got: " << other.what();    \
    }                                                                  \
  } while (false)
