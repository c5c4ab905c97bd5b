// The version of the app bundle that holds the executable, "dev" when it cannot be told.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace vorn {

struct VornMCPVersion {
  VornMCPVersion() = delete;

  // Returns the version for this process's program path; computed afresh at every call.
  static std::string current();

  // Returns the version of the bundle around the given program path: Contents/MacOS/exe → Contents/Info.plist.
  static std::string fromProgramPath(std::optional<std::string> argv0);

  // Returns the "CFBundleShortVersionString" text of a property-list file, or "dev".
  static std::string fromInfoPlist(const std::filesystem::path& file);
};

}  // namespace vorn
