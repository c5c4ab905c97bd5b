// The five tools: argument reading, library queries, and the texts written for the model.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include <nlohmann/json_fwd.hpp>

#include "VornMCP/MCPDates.hpp"
#include "VornMCP/MCPSchemas.hpp"
#include "VornStore/Models.hpp"

namespace vorn {

class MeetingLibrary;

class MCPTools {
 public:
  struct Result {
    std::string text;
    bool isError = false;
    friend bool operator==(const Result&, const Result&) = default;
  };

  explicit MCPTools(MCPDates dates) : dates_(std::move(dates)) {}

  // Runs the named tool; never throws: failures come back with isError.
  Result call(const std::string& name, const nlohmann::json& arguments, MeetingLibrary& library) const;

  // The meeting's header and its two notes sections.
  std::string notes(const Meeting& meeting) const;
  // The meeting's heading block.
  std::string header(const Meeting& meeting) const;
  // The meeting's summary line.
  std::string listItem(const Meeting& meeting) const;

  const MCPDates& dates() const { return dates_; }

  // The five tools, as the tool table hands them their own row; each returns its text or throws.
  using Tool = MCPSchemas::Tool;
  std::string listMeetings(const Tool& tool, const nlohmann::json& arguments, MeetingLibrary& library) const;
  std::string searchMeetings(const Tool& tool, const nlohmann::json& arguments, MeetingLibrary& library) const;
  std::string getMeeting(const Tool& tool, const nlohmann::json& arguments, MeetingLibrary& library) const;
  std::string getMeetings(const Tool& tool, const nlohmann::json& arguments, MeetingLibrary& library) const;
  std::string transcript(const Tool& tool, const nlohmann::json& arguments, MeetingLibrary& library) const;

 private:
  // Appends the summary line to `out`: a page of them is built in one string.
  void appendListItem(std::string& out, const Meeting& meeting) const;

  // The meeting's length in whole minutes, halves away from zero; none without an end.
  static std::optional<std::int64_t> minutes(const Meeting& meeting);

  MCPDates dates_;
};

}  // namespace vorn
