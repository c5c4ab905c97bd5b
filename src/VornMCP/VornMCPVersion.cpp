// The version lookup: the bundle's Info.plist beside the executable's folder, else "dev".
#include "VornMCP/VornMCPVersion.hpp"

#include <plist/plist.h>

#include <cstdint>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>
#include <system_error>
#include <string_view>
#include <utility>

#ifdef __APPLE__
#include <crt_externs.h>
#endif

#include "VornMCP/BinaryPropertyList.hpp"

namespace vorn {

namespace {

namespace fs = std::filesystem;

const char* const developmentVersion = "dev";
const char* const kVersionKey = "CFBundleShortVersionString";

struct PlistFree {
  void operator()(void* node) const noexcept { plist_free(static_cast<plist_t>(node)); }
};
using PlistHandle = std::unique_ptr<void, PlistFree>;

std::optional<std::string> programPath() {
#ifdef __APPLE__
  char** argv = *_NSGetArgv();
  if (*_NSGetArgc() < 1 || argv == nullptr || argv[0] == nullptr) {
    return std::nullopt;
  }
  return std::string(argv[0]);
#else
  // The arguments, each ended by a NUL; empty when the process has none.
  std::ifstream cmdline("/proc/self/cmdline", std::ios::binary);
  std::string first;
  if (!cmdline || !std::getline(cmdline, first, '\0')) {
    return std::nullopt;
  }
  return first;
#endif
}

std::optional<std::string> readFile(const fs::path& file) {
  std::error_code error;
  // Only a regular file: a folder fails on its first read and a pipe could block forever.
  if (!fs::is_regular_file(file, error)) {
    return std::nullopt;
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    return std::nullopt;
  }
  // Streaming the buffer turns a read error into a failed stream instead of an exception.
  std::ostringstream bytes;
  if (!(bytes << in.rdbuf())) {
    return std::nullopt;
  }
  return std::move(bytes).str();
}

PlistHandle parsePlist(const std::string& bytes) {
  if (bytes.empty() || bytes.size() > std::numeric_limits<std::uint32_t>::max()) {
    return nullptr;
  }
  plist_t root = nullptr;
  // Tells the binary format from XML by its "bplist00" magic.
  plist_from_memory(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &root);
  return PlistHandle(root);
}

}  // namespace

std::string VornMCPVersion::current() { return fromProgramPath(programPath()); }

std::string VornMCPVersion::fromProgramPath(std::optional<std::string> argv0) {
  if (!argv0 || argv0->empty()) {
    return developmentVersion;
  }
  std::error_code error;
  // Relative to the working directory, never looked up along PATH.
  fs::path executable = fs::absolute(*argv0, error);
  if (error) {
    return developmentVersion;
  }
  fs::path resolved = fs::canonical(executable, error);
  if (error) {
    resolved = executable.lexically_normal();
  }
  if (!resolved.has_filename()) {
    resolved = resolved.parent_path();
  }
  return fromInfoPlist(resolved.parent_path().parent_path() / "Info.plist");
}

std::string VornMCPVersion::fromInfoPlist(const std::filesystem::path& file) {
  const std::optional<std::string> bytes = readFile(file);
  if (!bytes) {
    return developmentVersion;
  }
  const PlistHandle root = parsePlist(*bytes);
  if (!root || plist_get_node_type(root.get()) != PLIST_DICT) {
    return developmentVersion;
  }
  plist_t value = plist_dict_get_item(root.get(), kVersionKey);
  if (value == nullptr || plist_get_node_type(value) != PLIST_STRING) {
    return developmentVersion;
  }
  std::uint64_t length = 0;
  const char* text = plist_get_string_ptr(value, &length);
  if (text == nullptr) {
    return developmentVersion;
  }
  std::string version(text, static_cast<std::size_t>(length));
  // libplist ends a binary list's text at its first NUL; the file's own bytes hold the rest. They are taken
  // only where they agree with libplist up to that NUL.
  if (std::optional<std::string> whole = BinaryPropertyList::topLevelText(*bytes, kVersionKey);
      whole && whole->size() > version.size() && std::string_view(*whole).substr(0, whole->find('\0')) == version) {
    return *std::move(whole);
  }
  return version;
}

}  // namespace vorn
