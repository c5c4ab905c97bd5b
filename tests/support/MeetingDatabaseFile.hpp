// A meeting database file alone in a temporary folder, filled through short-lived read-write connections.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "Database/Connection.hpp"
#include "TestSupport.hpp"
#include "VornStore/Models.hpp"

namespace vorn::testing {

class MeetingDatabaseFile {
 public:
  // Creates "vorn.sqlite" with the migrations up to `lastIdentifier`.
  explicit MeetingDatabaseFile(const std::string& lastIdentifier = "v8-speaker-source");

  const std::filesystem::path& folder() const { return directory_.path(); }
  const std::filesystem::path& file() const { return file_; }
  std::string path() const { return file_.string(); }

  // Runs `work` on a read-write connection that is closed again before this returns, so no lock outlives it.
  void write(const std::function<void(db::Connection&)>& work) const;
  void add(const Meeting& meeting) const;
  // Inserts the line and returns it with its new id.
  TranscriptLine add(const TranscriptLine& line) const;

 private:
  TemporaryDirectory directory_;
  std::filesystem::path file_;
};

}  // namespace vorn::testing
