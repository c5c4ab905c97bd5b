// Small meeting databases for tests and benchmarks, built through the schema migrations.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "Database/Connection.hpp"
#include "Database/DatabaseQueue.hpp"
#include "VornStore/Models.hpp"
#include "VornStore/RecordWriting.hpp"

namespace vorn::testing {

// A private in-memory database with the full schema.
db::DatabaseQueue migratedInMemory();
// Creates (or completes) a database file with the full schema, or with the migrations up to `lastIdentifier`.
void createDatabaseFile(const std::filesystem::path& path, const std::string& lastIdentifier = "v8-speaker-source");

// The ids of meetings, in order.
std::vector<std::string> idsOf(const std::vector<Meeting>& meetings);

// Row images are written exactly as the store writes them.
using vorn::insertRow;
using vorn::updateRow;
void insertMeeting(db::Connection& connection, const Meeting& meeting);
// Inserts the line and gives it its new id.
TranscriptLine insertLine(db::Connection& connection, TranscriptLine line);

// A meeting starting at a stored date text such as "2026-11-13 13:05:00.000".
Meeting makeMeeting(std::string id, std::string title, std::string_view createdAtText,
                    MeetingStatus status = MeetingStatus::ready);
// The point in time of a stored date text; throws when it is not one.
Date dateFromText(std::string_view text);

}  // namespace vorn::testing
