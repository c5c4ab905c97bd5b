// The five tools: dispatch, argument checks in their fixed order, the library's reads and the paged texts.
#include "VornMCP/MCPTools.hpp"

#include <cmath>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "Text/Saturate.hpp"
#include "Text/Text.hpp"
#include "VornMCP/MCPError.hpp"
#include "VornMCP/MCPSchemas.hpp"
#include "VornMCP/MCPToolArguments.hpp"
#include "VornMCP/MeetingLibrary.hpp"
#include "VornMCP/ToolFailure.hpp"

namespace vorn {
namespace {

using nlohmann::json;
using Arguments = MCPToolArguments;

// Sits between the parts of a get_meetings reply: a rule line framed by blank lines.
constexpr std::string_view kPartSeparator = "\n\n---\n\n";

// Compares addresses rather than values, so an element equal to the first still gets its
// separator; no pieces give an empty text.
std::string joined(const std::vector<std::string>& pieces, std::string_view separator) {
  std::string out;
  for (const std::string& piece : pieces) {
    if (&piece != &pieces.front()) out += separator;
    out += piece;
  }
  return out;
}

// A title of no characters at all; a title of blanks is shown as it is.
std::string_view shownTitle(const Meeting& meeting) {
  return meeting.title.empty() ? std::string_view("Untitled meeting") : std::string_view(meeting.title);
}

std::string noMeetingWithId(const std::string& id) { return "No meeting with id " + id + "."; }

// The meeting named by the client's id, or the failure that names the id.
Meeting requireMeeting(MeetingLibrary& library, const std::string& id) {
  // library.meeting tries the exact id first and then a case-insensitive one, so an id in the
  // wrong case still resolves.
  std::optional<Meeting> meeting = library.meeting(id);
  // Thrown as MCPError so that call turns it into an isError result that names the id.
  if (!meeting) throw MCPError(noMeetingWithId(id));
  return *std::move(meeting);
}

// The text a client sees must be UTF-8 even when a stored or received text was not.
MCPTools::Result result(std::string text, bool isError) {
  // A long transcript page is checked in place and moved on, not copied.
  if (!text::isValidUtf8(text)) text = text::repairUtf8(text);
  return {std::move(text), isError};
}

// Offset 20, count 20, total 45 gives "(meetings 21 to 40 of 45; call again with offset 40 for
// more)". Offset 0, count 45, total 45 gives "(all 45 meetings)".
std::string listFooter(std::int64_t offset, std::int64_t count, std::int64_t total) {
  const std::int64_t end = offset + count;
  const std::string first = std::to_string(offset + 1);
  if (end < total)
    return "(meetings " + first + " to " + std::to_string(end) + " of " + std::to_string(total) +
           "; call again with offset " + std::to_string(end) + " for more)";
  // The last page of a paged walk states its range but offers no further offset.
  if (offset > 0) return "(meetings " + first + " to " + std::to_string(end) + " of " + std::to_string(total) + ")";
  if (total == 1) return "(1 meeting)";
  return "(all " + std::to_string(total) + " meetings)";
}

// Follows the same three cases as listFooter, marking the end so a client knows to stop paging.
std::string transcriptFooter(std::int64_t offset, std::int64_t count, std::int64_t total) {
  const std::int64_t end = offset + count;
  const std::string first = std::to_string(offset + 1);
  if (end < total)
    return "(lines " + first + " to " + std::to_string(end) + " of " + std::to_string(total) +
           "; call again with offset " + std::to_string(end) + " for more)";
  if (offset > 0)
    return "(end of transcript: lines " + first + " to " + std::to_string(end) + " of " + std::to_string(total) + ")";
  return "(end of transcript: all " + std::to_string(total) + " lines)";
}

// Appends "[mm:ss] Speaker: text"; appending keeps a 5000-line page from copying its text over and over.
void appendTranscriptLine(std::string& out, const TranscriptLine& line) {
  out.append(1, '[').append(formatTimestamp(line.start)).append("] ").append(line.displaySpeaker()).append(": ");
  out.append(line.text);
}

// The two-space indent sets the line under its list item. Notes matches carry no time, so " at"
// appears only for transcript matches.
std::string matchLine(const MeetingLibrary::Match& match) {
  std::string line = "  matched in " + std::string(MeetingLibrary::Match::rawValue(match.place));
  if (match.at) line += " at " + formatTimestamp(*match.at);
  return line + ": " + match.excerpt;
}

}  // namespace

// The tool lookup stays outside the try block, so an unknown name gets its own message. Any
// exception, not only MCPError, becomes text from currentFailureText. Both paths pass through
// result, so the text is UTF-8.
MCPTools::Result MCPTools::call(const std::string& name, const json& arguments, MeetingLibrary& library) const {
  const MCPSchemas::Tool* tool = MCPSchemas::find(name);
  if (tool == nullptr) return result("Unknown tool: " + name, true);
  try {
    return result((this->*tool->handler)(*tool, arguments, library), false);
  } catch (...) {
    return result(currentFailureText(), true);
  }
}

std::string MCPTools::listMeetings(const Tool& tool, const json& arguments, MeetingLibrary& library) const {
  const std::int64_t offset = Arguments::clampedInteger(arguments, tool.argument("offset"));
  std::optional<Date> since, until;
  // since and until are read only when they are non-blank texts; other kinds are ignored rather
  // than rejected. The flag tells dates_.bound which end of the range the text forms.
  if (auto text = Arguments::optionalString(arguments, "since")) since = dates_.bound(*text, false);
  if (auto text = Arguments::optionalString(arguments, "until")) until = dates_.bound(*text, true);
  const std::int64_t limit = Arguments::clampedInteger(arguments, tool.argument("limit"));

  const MeetingLibrary::MeetingPage page = library.list(limit, offset, since, until);
  // A zero total means nothing matches the date filter. An empty page with a nonzero total means
  // the offset ran past the end, and the reply gives the total so the client can page back.
  if (page.total == 0) return "No meetings found.";
  if (page.meetings.empty())
    return "(offset " + std::to_string(offset) + " is past the end: " + std::to_string(page.total) + " meetings match)";

  std::string out;
  for (const Meeting& meeting : page.meetings) {
    appendListItem(out, meeting);
    out.push_back('\n');
  }
  // The count comes from the rows actually returned, so a short last page reports its true end,
  // not offset plus limit.
  const auto count = static_cast<std::int64_t>(page.meetings.size());
  return out.append(1, '\n').append(listFooter(offset, count, page.total));
}

std::string MCPTools::searchMeetings(const Tool& tool, const json& arguments, MeetingLibrary& library) const {
  // The query is required, so a missing or blank one throws before any database read.
  const std::string query = Arguments::string(arguments, "query");
  const std::int64_t limit = Arguments::clampedInteger(arguments, tool.argument("limit"));

  const std::vector<Meeting> meetings = library.search(query, limit);
  if (meetings.empty()) return "No meetings match.";

  std::vector<std::string> ids;
  ids.reserve(meetings.size());
  for (const Meeting& meeting : meetings) ids.push_back(meeting.id);
  // matches returns one entry per id in the same order, so matches[i] belongs to meetings[i]; an
  // empty entry just leaves out the match line.
  const std::vector<std::optional<MeetingLibrary::Match>> matches = library.matches(ids, query);

  std::string out;
  for (std::size_t i = 0; i < meetings.size(); ++i) {
    if (i > 0) out.push_back('\n');
    appendListItem(out, meetings[i]);
    if (matches[i]) out.append(1, '\n').append(matchLine(*matches[i]));
  }
  return out;
}

std::string MCPTools::getMeeting(const Tool&, const json& arguments, MeetingLibrary& library) const {
  return notes(requireMeeting(library, Arguments::string(arguments, "id")));
}

std::string MCPTools::getMeetings(const Tool&, const json& arguments, MeetingLibrary& library) const {
  const json* ids = Arguments::member(arguments, "ids");
  // Checked before any lookup: a missing, non-list or empty value fails the whole call, and over
  // batchLimit elements is refused with the count received.
  if (ids == nullptr || !ids->is_array() || ids->empty()) throw MCPError("\"ids\" must be a list of meeting ids.");
  if (ids->size() > MCPSchemas::batchLimit)
    throw MCPError("At most " + std::to_string(MCPSchemas::batchLimit) + " ids at a time; got " +
                   std::to_string(ids->size()) + ".");

  std::vector<std::string> parts;
  parts.reserve(ids->size());
  // Unknown ids do not fail the batch. Each becomes a "# Not found" part, so the reply has one
  // part per element in request order, duplicates included.
  for (const json& element : *ids) {
    const std::string id = Arguments::idText(element);
    std::optional<Meeting> meeting = library.meeting(id);
    parts.push_back(meeting ? notes(*meeting) : "# Not found\n\n" + noMeetingWithId(id));
  }
  return joined(parts, kPartSeparator);
}

std::string MCPTools::transcript(const Tool& tool, const json& arguments, MeetingLibrary& library) const {
  const std::string id = Arguments::string(arguments, "id");
  // The meeting is looked up before offset and limit are read, so an unknown id fails first. Its
  // stored id, not the client's, queries the lines, which matters after a case-insensitive match.
  const Meeting meeting = requireMeeting(library, id);
  const std::int64_t offset = Arguments::clampedInteger(arguments, tool.argument("offset"));
  const std::int64_t limit = Arguments::clampedInteger(arguments, tool.argument("limit"));

  const MeetingLibrary::TranscriptPage page = library.transcript(meeting.id, offset, limit);
  const std::string head = header(meeting) + "\n\n";
  if (page.total == 0) return head + "(no transcript)";
  if (page.lines.empty())
    return head + "(offset " + std::to_string(offset) + " is past the end: the transcript has " +
           std::to_string(page.total) + " lines)";

  // Reserves an estimate of 32 bytes per line for timestamp, speaker and punctuation, plus 128 for
  // the footer; exceeding it only makes the string reallocate.
  std::size_t size = head.size() + 128;
  for (const TranscriptLine& line : page.lines) size += line.text.size() + 32;
  std::string out;
  out.reserve(size);
  out += head;
  for (const TranscriptLine& line : page.lines) {
    appendTranscriptLine(out, line);
    out.append(1, '\n');
  }
  const auto count = static_cast<std::int64_t>(page.lines.size());
  return out.append(1, '\n').append(transcriptFooter(offset, count, page.total));
}

std::optional<std::int64_t> MCPTools::minutes(const Meeting& meeting) {
  if (!meeting.endedAt) return std::nullopt;
  // Seconds become minutes rounded half away from zero: 90 s gives 2 and 89 s gives 1. An end
  // before the start gives a negative length.
  const double rounded = std::round((meeting.endedAt->sinceReferenceDate - meeting.createdAt.sinceReferenceDate) / 60);
  // Only dates far outside the calendar get here; such a length is left out rather than made up.
  if (!text::fitsInt64(rounded)) return std::nullopt;
  return static_cast<std::int64_t>(rounded);
}

std::string MCPTools::listItem(const Meeting& meeting) const {
  std::string out;
  appendListItem(out, meeting);
  return out;
}

void MCPTools::appendListItem(std::string& out, const Meeting& meeting) const {
  static constexpr std::string_view kSeparator = " \u00B7 ";
  // This gives e.g. "- abc: <date> · Standup · 15 min · with A, B". The length appears only with
  // an end time, the status only when not ready, and attendees only when present.
  out.append("- ").append(meeting.id).append(": ").append(dates_.show(meeting.createdAt)).append(kSeparator);
  out.append(shownTitle(meeting));
  if (const auto length = minutes(meeting)) out.append(kSeparator).append(std::to_string(*length)).append(" min");
  if (meeting.status != MeetingStatus::ready) out.append(kSeparator).append(rawValue(meeting.status));
  if (meeting.attendees.empty()) return;
  out.append(kSeparator).append("with ");
  for (const std::string& attendee : meeting.attendees) {
    if (&attendee != &meeting.attendees.front()) out.append(", ");
    out.append(attendee);
  }
}

std::string MCPTools::header(const Meeting& meeting) const {
  // A markdown heading, a blank line, then bullet fields carrying the same optional parts as the
  // summary line, joined with line feeds.
  std::vector<std::string> lines{std::string("# ").append(shownTitle(meeting)), "", "- id: " + meeting.id,
                                 "- started: " + dates_.show(meeting.createdAt)};
  if (const auto length = minutes(meeting)) lines.push_back("- length: " + std::to_string(*length) + " min");
  if (meeting.status != MeetingStatus::ready) lines.push_back("- status: " + std::string(rawValue(meeting.status)));
  if (!meeting.attendees.empty()) lines.push_back("- attendees: " + joined(meeting.attendees, ", "));
  return joined(lines, "\n");
}

std::string MCPTools::notes(const Meeting& meeting) const {
  // Both notes are trimmed, so notes holding only white space show the placeholder; absent
  // enhanced notes count as empty.
  const std::string userNotes = text::trimWhiteSpaceAndLineBreaks(meeting.userNotes);
  const std::string enhancedNotes = text::trimWhiteSpaceAndLineBreaks(meeting.enhancedNotes.value_or(""));
  return joined({header(meeting), "", "## My notes", "", userNotes.empty() ? "(none)" : userNotes, "",
                 "## Enhanced notes", "", enhancedNotes.empty() ? "(not enhanced yet)" : enhancedNotes},
                "\n");
}

}  // namespace vorn
