// Store operations on transcripts: append, replace keeping the names a person gave, rename a speaker, read.
#include "VornStore/Store.hpp"

#include "Database/Connection.hpp"
#include "VornStore/RecordWriting.hpp"
#include "Text/Text.hpp"

namespace vorn {

namespace {

// Inserts the lines in order, each taking its new row id.
void insertLines(db::Connection& connection, std::vector<TranscriptLine>& lines) {
  RowInserter inserter(connection, TranscriptLine::databaseTableName);
  for (TranscriptLine& line : lines) line.didInsert(inserter.insert(line.rowImage()));
}

}  // namespace

std::vector<TranscriptLine> Store::append(std::vector<TranscriptLine> lines) const {
  return db().write([&](db::Connection& connection) {
    insertLines(connection, lines);
    return std::move(lines);
  });
}

std::vector<TranscriptLine> Store::replaceTranscript(std::string_view meetingId,
                                                     std::vector<TranscriptLine> lines) const {
  return db().write([&](db::Connection& connection) {
    // Read in id order, so that a name given with two sources keeps the source it was given last.
    const std::vector<TranscriptLine> stored = connection.fetchAll<TranscriptLine>(
        "SELECT * FROM transcriptLine WHERE meetingId = ? ORDER BY id", {meetingId});
    std::vector<TranscriptLine> kept = TranscriptLine::keepingHumanNames(stored, std::move(lines));
    connection.execute("DELETE FROM transcriptLine WHERE meetingId = ?", {meetingId});
    insertLines(connection, kept);
    return kept;
  });
}

void Store::renameSpeaker(std::string_view meetingId, std::string_view from, std::string_view to,
                          std::string_view source) const {
  const std::string name = text::trimBlanks(to);
  if (name.empty() || text::canonicallyEqual(name, from)) return;
  db().write([&](db::Connection& connection) {
    connection.execute(
        "UPDATE transcriptLine SET speakerLabel = ?, speakerSource = ?\n"
        "WHERE meetingId = ?\n"
        "  AND COALESCE(speakerLabel, CASE speaker WHEN 'me' THEN 'Me' ELSE 'Them' END) = ?",
        {name, source, meetingId, from});
  });
}

std::vector<TranscriptLine> Store::transcript(std::string_view meetingId) const {
  return db().read([&](const db::Connection& connection) {
    return connection.fetchAll<TranscriptLine>(
        "SELECT * FROM transcriptLine WHERE meetingId = ? ORDER BY start, id", {meetingId});
  });
}

}  // namespace vorn
