// A meeting database file for the tool tests: filled through a writer, read through a fresh library per call.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <utility>

#include "Database/Connection.hpp"
#include "Fixtures.hpp"
#include "TestSupport.hpp"
#include "VornMCP/MCPDates.hpp"
#include "VornMCP/MCPTools.hpp"
#include "VornMCP/MeetingLibrary.hpp"

namespace vorn::testing {

class ToolsTestDatabase {
 public:
  explicit ToolsTestDatabase(std::string zone = "Europe/Berlin")
      : path_((createDatabaseFile(directory_ / "vorn.sqlite"), (directory_ / "vorn.sqlite").string())),
        writer_(db::Connection::openReadWrite(path_)),
        tools_(MCPDates(std::move(zone))) {}

  const std::string& path() const { return path_; }
  db::Connection& writer() { return writer_; }
  const MCPTools& tools() const { return tools_; }

  void add(const Meeting& meeting) { insertMeeting(writer_, meeting); }
  void add(const TranscriptLine& line) { insertLine(writer_, line); }
  // Runs `fill` in one write transaction, for fixtures of many rows.
  template <class Fill>
  void inOneTransaction(Fill&& fill) {
    writer_.execute("BEGIN");
    fill();
    writer_.execute("COMMIT");
  }

  // Runs one tool on a library opened for this call alone, as the server does.
  MCPTools::Result call(const std::string& name, const nlohmann::json& arguments = nlohmann::json::object()) const {
    auto library = MeetingLibrary::openReadOnly(path_);
    return tools_.call(name, arguments, *library);
  }
  // The text of a call that is expected to succeed.
  std::string text(const std::string& name, const nlohmann::json& arguments = nlohmann::json::object()) const {
    MCPTools::Result result = call(name, arguments);
    EXPECT_FALSE(result.isError) << result.text;
    return result.text;
  }
  // The text of a call that is expected to fail.
  std::string failure(const std::string& name, const nlohmann::json& arguments = nlohmann::json::object()) const {
    MCPTools::Result result = call(name, arguments);
    EXPECT_TRUE(result.isError) << result.text;
    return result.text;
  }

 private:
  TemporaryDirectory directory_;
  std::string path_;
  db::Connection writer_;
  MCPTools tools_;
};

// A meeting that lasted `seconds`, starting at a stored date text.
inline Meeting meetingLasting(std::string id, std::string title, std::string_view createdAtText, double seconds,
                              MeetingStatus status = MeetingStatus::ready) {
  Meeting meeting = makeMeeting(std::move(id), std::move(title), createdAtText, status);
  meeting.endedAt = Date{meeting.createdAt.sinceReferenceDate + seconds};
  return meeting;
}

// Adds `count` ready meetings "m0", "m1", ... an hour apart, newest first, titled "Meeting 0", ...
inline void addHourlyMeetings(ToolsTestDatabase& database, int count) {
  database.inOneTransaction([&] {
    for (int i = 0; i < count; ++i) {
      const std::string number = std::to_string(i);
      Meeting meeting = makeMeeting(std::string("m").append(number), std::string("Meeting ").append(number),
                                    "2026-11-01 12:00:00.000");
      meeting.createdAt.sinceReferenceDate -= i * 3600.0;
      database.add(meeting);
    }
  });
}

// The last line of a text.
inline std::string lastLine(const std::string& text) {
  const auto newline = text.rfind('\n');
  return newline == std::string::npos ? text : text.substr(newline + 1);
}

}  // namespace vorn::testing
