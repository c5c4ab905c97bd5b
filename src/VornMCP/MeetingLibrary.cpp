// Read-only queries against the meeting database, each in one read transaction of its own.
#include "VornMCP/MeetingLibrary.hpp"

#include <sys/stat.h>

#include <unicode/utf8.h>

#include <cerrno>

#include "Database/DatabaseError.hpp"
#include "Database/FullTextPattern.hpp"
#include "Database/RowDecodingError.hpp"
#include "Text/Ascii.hpp"
#include "Text/Text.hpp"
#include "VornMCP/MCPError.hpp"

namespace vorn {

namespace {

constexpr const char* kMeetingById = "SELECT * FROM \"meeting\" WHERE \"id\" = ?";
constexpr const char* kMeetingByIdIgnoringCase = "SELECT * FROM \"meeting\" WHERE id = ? COLLATE NOCASE LIMIT 1";

constexpr const char* kSearch =
    "SELECT * FROM meeting WHERE rowid IN (\n"
    "    SELECT rowid FROM meetingFts WHERE meetingFts MATCH ?\n"
    ") OR id IN (\n"
    "    SELECT l.meetingId FROM transcriptLine l\n"
    "    JOIN transcriptLineFts f ON f.rowid = l.id\n"
    "    WHERE transcriptLineFts MATCH ?\n"
    ")\n"
    "ORDER BY createdAt DESC LIMIT ?";

constexpr const char* kNotesMatch =
    "SELECT snippet(meetingFts, -1, '**', '**', '\u2026', 16) FROM meetingFts\n"
    "WHERE meetingFts MATCH ? AND rowid = (SELECT rowid FROM meeting WHERE id = ?)";

constexpr const char* kTranscriptMatch =
    "SELECT l.start AS start, snippet(transcriptLineFts, 0, '**', '**', '\u2026', 16) AS s\n"
    "FROM transcriptLineFts CROSS JOIN transcriptLine l ON l.id = transcriptLineFts.rowid\n"
    "WHERE transcriptLineFts MATCH ? AND l.meetingId = ?\n"
    "ORDER BY bm25(transcriptLineFts) LIMIT 1";

constexpr const char* kTranscriptCount = "SELECT COUNT(*) FROM \"transcriptLine\" WHERE \"meetingId\" = ?";
constexpr const char* kTranscriptPage =
    "SELECT * FROM \"transcriptLine\" WHERE \"meetingId\" = ? ORDER BY \"start\", \"id\" LIMIT ? OFFSET ?";

// Nothing at the path: a missing file, a missing folder on the way, or links that lead nowhere (a loop has no
// target). Any other trouble is the open's to report.
bool nothingAt(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0) return false;
  return errno == ENOENT || errno == ENOTDIR || errno == ELOOP;
}

// The WHERE clause of the meeting list for the bounds present; the bounds themselves are bound arguments.
std::string listFilter(const std::optional<Date>& since, const std::optional<Date>& until,
                       std::vector<db::Value>& arguments) {
  std::string filter;
  if (since) {
    filter = " WHERE \"createdAt\" >= ?";
    arguments.emplace_back(writeDateText(*since));
  }
  if (until) {
    filter += since ? " AND \"createdAt\" <= ?" : " WHERE \"createdAt\" <= ?";
    arguments.emplace_back(writeDateText(*until));
  }
  return filter;
}

bool startsWithWhiteSpace(std::string_view cluster) {
  UChar32 first = 0;
  int32_t offset = 0;
  U8_NEXT(reinterpret_cast<const uint8_t*>(cluster.data()), offset, static_cast<int32_t>(cluster.size()), first);
  return first >= 0 && text::isWhiteSpaceProperty(static_cast<char32_t>(first));
}

void appendPiece(std::string& out, std::string_view piece, bool& pendingSpace) {
  if (pendingSpace && !out.empty()) out.push_back(' ');
  pendingSpace = false;
  out.append(piece);
}

}  // namespace

std::string_view MeetingLibrary::Match::rawValue(Place place) {
  return place == Place::notes ? "title or notes" : "transcript";
}

std::optional<MeetingLibrary::Match::Place> MeetingLibrary::Match::placeFromRaw(std::string_view raw) {
  if (raw == "title or notes") return Place::notes;
  if (raw == "transcript") return Place::transcript;
  return std::nullopt;
}

std::unique_ptr<MeetingLibrary> MeetingLibrary::openReadOnly(const std::string& path) {
  if (nothingAt(path)) throw MCPError("There is no vorn database at " + path + " yet. Record a meeting in vorn first.");
  return std::make_unique<MeetingLibrary>(db::DatabaseQueue(db::Connection::openReadOnly(path)));
}

MeetingLibrary::MeetingLibrary(db::DatabaseQueue reader) : db_(std::move(reader)) {}

std::optional<Meeting> MeetingLibrary::meeting(const std::string& id) {
  return db_.read([&](const db::Connection& connection) {
    // The primary key answers the common exact case; NOCASE cannot use it and scans the table.
    if (auto exact = connection.fetchOne<Meeting>(kMeetingById, {id})) return exact;
    return connection.fetchOne<Meeting>(kMeetingByIdIgnoringCase, {id});
  });
}

MeetingLibrary::MeetingPage MeetingLibrary::list(std::int64_t limit, std::int64_t offset, std::optional<Date> since,
                                                 std::optional<Date> until) {
  std::vector<db::Value> arguments;
  const std::string filter = listFilter(since, until, arguments);
  return db_.read([&](const db::Connection& connection) {
    MeetingPage page;
    page.total = connection.fetchInteger("SELECT COUNT(*) FROM \"meeting\"" + filter, arguments);
    std::vector<db::Value> pageArguments = arguments;
    pageArguments.emplace_back(limit);
    pageArguments.emplace_back(offset);
    page.meetings = connection.fetchAll<Meeting>(
        "SELECT * FROM \"meeting\"" + filter + " ORDER BY \"createdAt\" DESC LIMIT ? OFFSET ?", std::move(pageArguments));
    return page;
  });
}

std::vector<Meeting> MeetingLibrary::search(std::string_view query, std::int64_t limit) {
  std::optional<std::string> pattern = db::allPrefixesPattern(query);
  if (!pattern) return list(limit, 0, std::nullopt, std::nullopt).meetings;
  return db_.read([&](const db::Connection& connection) {
    return connection.fetchAll<Meeting>(kSearch, {*pattern, *pattern, limit});
  });
}

std::optional<MeetingLibrary::Match> MeetingLibrary::match(const std::string& meetingId, std::string_view query) {
  std::optional<std::string> allPrefixes = db::allPrefixesPattern(query);
  std::optional<std::string> anyToken = db::anyTokenPattern(query);
  if (!allPrefixes || !anyToken) return std::nullopt;
  return db_.read([&](const db::Connection& connection) -> std::optional<Match> {
    db::Statement notes = connection.prepare(kNotesMatch, {*allPrefixes, meetingId});
    if (notes.step() && notes.row().type(0) == db::ColumnType::text)
      return Match{Match::Place::notes, oneLine(text::repairUtf8(notes.row().rawText(0))), std::nullopt};

    db::Statement lines = connection.prepare(kTranscriptMatch, {*anyToken, meetingId});
    if (!lines.step()) return std::nullopt;
    const db::Row row = lines.row();
    if (row.type(1) != db::ColumnType::text) throw db::RowDecodingError::valueMismatch("String", row, 1);
    std::optional<double> at;
    switch (row.type(0)) {
      case db::ColumnType::null: break;
      case db::ColumnType::integer:
      case db::ColumnType::real: at = row.real(0); break;
      case db::ColumnType::text:
      case db::ColumnType::blob: throw db::RowDecodingError::valueMismatch("Double", row, 0);
    }
    return Match{Match::Place::transcript, oneLine(text::repairUtf8(row.rawText(1))), at};
  });
}

MeetingLibrary::TranscriptPage MeetingLibrary::transcript(const std::string& meetingId, std::int64_t offset,
                                                          std::int64_t limit) {
  return db_.read([&](const db::Connection& connection) {
    TranscriptPage page;
    page.total = connection.fetchInteger(kTranscriptCount, {meetingId});
    page.lines = connection.fetchAll<TranscriptLine>(kTranscriptPage, {meetingId, limit, offset});
    return page;
  });
}

std::string MeetingLibrary::oneLine(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool pendingSpace = false;
  if (text::isAscii(text)) {
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
      if (i < text.size() && !text::isWhiteSpaceProperty(static_cast<unsigned char>(text[i]))) continue;
      if (i > start) appendPiece(out, text.substr(start, i - start), pendingSpace);
      pendingSpace = true;
      start = i + 1;
    }
    return out;
  }
  for (std::string_view cluster : text::graphemes(text)) {
    if (startsWithWhiteSpace(cluster)) {
      pendingSpace = true;
    } else {
      appendPiece(out, cluster, pendingSpace);
    }
  }
  return out;
}

}  // namespace vorn
