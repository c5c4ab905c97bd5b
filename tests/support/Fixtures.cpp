// Fixture databases: the real migrations, plus plain inserts of row images.
#include "Fixtures.hpp"

#include <stdexcept>

#include "VornStore/Store.hpp"

namespace vorn::testing {

db::DatabaseQueue migratedInMemory() {
  db::DatabaseQueue queue = db::DatabaseQueue::inMemory();
  Store::migrator().migrate(queue);
  return queue;
}

void createDatabaseFile(const std::filesystem::path& path, const std::string& lastIdentifier) {
  db::DatabaseQueue queue(db::Connection::openReadWrite(path.string()));
  Store::migrator().migrate(queue, lastIdentifier);
}

std::int64_t insertRow(db::Connection& connection, std::string_view table, const RowImage& image) {
  std::string columns, placeholders;
  std::vector<db::Value> values;
  for (const auto& [column, value] : image) {
    if (!values.empty()) columns += ", ", placeholders += ", ";
    columns += "\"" + column + "\"";
    placeholders += "?";
    values.push_back(value);
  }
  connection.execute("INSERT INTO \"" + std::string(table) + "\" (" + columns + ") VALUES (" + placeholders + ")",
                     std::move(values));
  return connection.lastInsertRowid();
}

void updateRow(db::Connection& connection, std::string_view table, const RowImage& image, std::string_view keyColumn) {
  std::string assignments;
  std::vector<db::Value> values;
  std::optional<db::Value> key;
  for (const auto& [column, value] : image) {
    if (!values.empty()) assignments += ", ";
    assignments += "\"" + column + "\" = ?";
    values.push_back(value);
    if (column == keyColumn) key = value;
  }
  if (!key) throw std::invalid_argument("the row image has no column " + std::string(keyColumn));
  values.push_back(*key);
  connection.execute("UPDATE \"" + std::string(table) + "\" SET " + assignments + " WHERE \"" + std::string(keyColumn) +
                         "\" = ?",
                     std::move(values));
}

void insertMeeting(db::Connection& connection, const Meeting& meeting) {
  insertRow(connection, Meeting::databaseTableName, meeting.rowImage());
}

TranscriptLine insertLine(db::Connection& connection, TranscriptLine line) {
  line.didInsert(insertRow(connection, TranscriptLine::databaseTableName, line.rowImage()));
  return line;
}

std::vector<std::string> idsOf(const std::vector<Meeting>& meetings) {
  std::vector<std::string> ids;
  for (const Meeting& meeting : meetings) ids.push_back(meeting.id);
  return ids;
}

Date dateFromText(std::string_view text) {
  std::optional<Date> date = parseDateText(text);
  if (!date) throw std::invalid_argument("not a date text: " + std::string(text));
  return *date;
}

Meeting makeMeeting(std::string id, std::string title, std::string_view createdAtText, MeetingStatus status) {
  return Meeting(std::move(id), std::move(title), dateFromText(createdAtText), std::nullopt, status, "");
}

}  // namespace vorn::testing
