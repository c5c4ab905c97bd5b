// Read-only queries against the meeting database, each in one read transaction of its own.
#include "VornMCP/MeetingLibrary.hpp"

#include <sys/stat.h>

#include <unicode/utf8.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <limits>
#include <map>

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

// The first and last line id of a meeting, each found by one seek in the meetingId index.
constexpr const char* kTranscriptLineIdRange =
    "SELECT (SELECT min(id) FROM transcriptLine WHERE meetingId = ?1), "
    "(SELECT max(id) FROM transcriptLine WHERE meetingId = ?1)";

// Every line within an id range that holds one of the words, with its meeting and its bm25 score. bm25 weighs
// each word by the whole table, so a line scores here exactly as in a search of its meeting alone.
constexpr const char* kTranscriptHits =
    "SELECT l.meetingId, bm25(transcriptLineFts), transcriptLineFts.rowid\n"
    "FROM transcriptLineFts CROSS JOIN transcriptLine l ON l.id = transcriptLineFts.rowid\n"
    "WHERE transcriptLineFts MATCH ? AND transcriptLineFts.rowid BETWEEN ? AND ?";

// The excerpt of one chosen line.
constexpr const char* kTranscriptLineMatch =
    "SELECT l.start AS start, snippet(transcriptLineFts, 0, '**', '**', '\u2026', 16) AS s\n"
    "FROM transcriptLineFts CROSS JOIN transcriptLine l ON l.id = transcriptLineFts.rowid\n"
    "WHERE transcriptLineFts MATCH ? AND transcriptLineFts.rowid = ?";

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

// A transcript match from a row of start and snippet; the columns must be a number (or NULL) and a text.
MeetingLibrary::Match transcriptMatch(const db::Row& row) {
  if (row.type(1) != db::ColumnType::text) throw db::RowDecodingError::valueMismatch("String", row, 1);
  std::optional<double> at;
  switch (row.type(0)) {
    case db::ColumnType::null: break;
    case db::ColumnType::integer:
    case db::ColumnType::real: at = row.real(0); break;
    case db::ColumnType::text:
    case db::ColumnType::blob: throw db::RowDecodingError::valueMismatch("Double", row, 0);
  }
  return {MeetingLibrary::Match::Place::transcript, MeetingLibrary::oneLine(text::repairUtf8(row.rawText(1))), at};
}

// The id of the lowest-scored line of each meeting named by `which`, if it has a line with one of the words.
// One walk over the words' hits between the first and the last line of those meetings; a line of another
// meeting in between is passed over.
std::vector<std::optional<std::int64_t>> bestTranscriptLines(const db::Connection& connection,
                                                             const std::vector<std::string>& meetingIds,
                                                             const std::vector<std::size_t>& which,
                                                             const std::string& anyToken) {
  struct Best {
    std::optional<std::int64_t> line;
    double score = 0;
  };
  std::map<std::string_view, Best, std::less<>> best;
  std::int64_t first = std::numeric_limits<std::int64_t>::max();
  std::int64_t last = std::numeric_limits<std::int64_t>::min();
  db::Statement range = connection.prepare(kTranscriptLineIdRange);
  for (std::size_t index : which) {
    range.bind({meetingIds[index]});
    range.step();
    const db::Row row = range.row();
    if (row.isNull(0) || row.isNull(1)) continue;  // no lines at all
    best.try_emplace(meetingIds[index]);
    if (row.type(0) == db::ColumnType::integer && row.type(1) == db::ColumnType::integer) {
      first = std::min(first, row.integer(0));
      last = std::max(last, row.integer(1));
    } else {
      // Ids that are no integers cannot bound the walk; it takes every hit.
      first = std::numeric_limits<std::int64_t>::min();
      last = std::numeric_limits<std::int64_t>::max();
    }
  }
  if (!best.empty()) {
    db::Statement hits = connection.prepare(kTranscriptHits, {anyToken, first, last});
    while (hits.step()) {
      const db::Row row = hits.row();
      // The meetingId compares as the stored text does in SQL: a value of another type equals no id.
      if (row.type(0) != db::ColumnType::text) continue;
      const auto meeting = best.find(row.rawText(0));
      if (meeting == best.end()) continue;
      const double score = row.real(1);
      if (!meeting->second.line || score < meeting->second.score) meeting->second = {row.integer(2), score};
    }
  }
  std::vector<std::optional<std::int64_t>> lines;
  lines.reserve(which.size());
  for (std::size_t index : which) {
    const auto meeting = best.find(meetingIds[index]);
    lines.push_back(meeting == best.end() ? std::nullopt : meeting->second.line);
  }
  return lines;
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
    // The count and the page share one snapshot, so the page's length is known before its first row.
    const std::int64_t rowsLeft = std::max<std::int64_t>(page.total - offset, 0);
    page.meetings.reserve(static_cast<std::size_t>(std::min(rowsLeft, std::max<std::int64_t>(limit, 0))));
    connection.forEachRow(
        "SELECT * FROM \"meeting\"" + filter + " ORDER BY \"createdAt\" DESC LIMIT ? OFFSET ?", std::move(pageArguments),
        [&](const db::Row& row) { page.meetings.push_back(Meeting::fromRow(row)); });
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
  return matches({meetingId}, query).front();
}

std::vector<std::optional<MeetingLibrary::Match>> MeetingLibrary::matches(const std::vector<std::string>& meetingIds,
                                                                          std::string_view query) {
  std::vector<std::optional<Match>> found(meetingIds.size());
  std::optional<std::string> allPrefixes = db::allPrefixesPattern(query);
  std::optional<std::string> anyToken = db::anyTokenPattern(query);
  if (!allPrefixes || !anyToken || meetingIds.empty()) return found;
  db_.read([&](const db::Connection& connection) {
    std::vector<std::size_t> unmatched;
    db::Statement notes = connection.prepare(kNotesMatch);
    for (std::size_t i = 0; i < meetingIds.size(); ++i) {
      notes.bind({*allPrefixes, meetingIds[i]});
      if (notes.step() && notes.row().type(0) == db::ColumnType::text) {
        found[i] = Match{Match::Place::notes, oneLine(text::repairUtf8(notes.row().rawText(0))), std::nullopt};
      } else {
        unmatched.push_back(i);
      }
    }
    if (unmatched.empty()) return;

    const std::vector<std::optional<std::int64_t>> bestLines =
        bestTranscriptLines(connection, meetingIds, unmatched, *anyToken);
    db::Statement line = connection.prepare(kTranscriptLineMatch);
    for (std::size_t k = 0; k < unmatched.size(); ++k) {
      if (!bestLines[k]) continue;
      line.bind({*anyToken, *bestLines[k]});
      if (line.step()) found[unmatched[k]] = transcriptMatch(line.row());
    }
  });
  return found;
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
