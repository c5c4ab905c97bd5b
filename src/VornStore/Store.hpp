// The read-write side of the meeting database: opening, meetings and transcripts, search, dictations.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Database/DatabaseWriter.hpp"
#include "Database/Migrator.hpp"
#include "VornStore/Models.hpp"

namespace vorn {

struct VornPaths;
struct Dictation;

// One result of a ranking: the meeting as stored, and its combined score (lower is better, never above 0).
struct RankedMeeting {
  Meeting meeting;
  double score = 0;

  friend bool operator==(const RankedMeeting&, const RankedMeeting&) = default;
};

// A store shares its writer with every copy of it and with whoever handed the writer in; the
// connections close when the last holder lets go. There is no half-open store: every
// constructor leaves the schema fully migrated, or throws.
class Store {
 public:
  // Creates the data directory (exactly 0700, missing parents too), opens a WAL pool on its database file
  // and applies the migrations it lacks. Throws std::filesystem::filesystem_error or db::DatabaseError.
  explicit Store(const VornPaths& paths);
  // Keeps the writer and applies the migrations it lacks.
  explicit Store(std::shared_ptr<db::DatabaseWriter> writer);
  // A store over a new, empty, private in-memory database.
  static Store inMemory();

  // The writer every operation runs on.
  db::DatabaseWriter& db() const { return *db_; }
  const std::shared_ptr<db::DatabaseWriter>& sharedWriter() const { return db_; }

  // A new migrator holding the eight schema migrations in order.
  static db::Migrator migrator();
  // Registers the two dictation migrations on a migrator being built.
  static void registerDictationMigrations(db::Migrator& migrator);

  // Meetings. save and update throw UnstorableDateError, writing nothing, for a createdAt or endedAt that the
  // stored date text cannot hold.
  void save(const Meeting& meeting) const;
  std::optional<Meeting> meeting(std::string_view id) const;
  std::vector<Meeting> allMeetings() const;
  std::vector<Meeting> recentMeetings(std::int64_t limit) const;
  std::vector<Meeting> unfinishedMeetings() const;
  std::optional<Meeting> update(std::string_view meetingId, const std::function<void(Meeting&)>& change) const;
  void updateNotes(std::string_view meetingId, std::string_view userNotes) const;
  void updateStatus(std::string_view meetingId, MeetingStatus status, const std::optional<std::string>& error) const;
  void deleteMeeting(std::string_view meetingId) const;

  // Transcripts.
  std::vector<TranscriptLine> append(std::vector<TranscriptLine> lines) const;
  std::vector<TranscriptLine> replaceTranscript(std::string_view meetingId, std::vector<TranscriptLine> lines) const;
  void renameSpeaker(std::string_view meetingId, std::string_view from, std::string_view to,
                     std::string_view source) const;
  std::vector<TranscriptLine> transcript(std::string_view meetingId) const;

  // Full-text search and ranking.
  std::vector<Meeting> searchMeetings(std::string_view text) const;
  std::vector<RankedMeeting> rankMeetings(const std::vector<std::string>& keywords, std::int64_t limit) const;
  std::vector<TranscriptLine> matchingLines(std::string_view meetingId, const std::vector<std::string>& keywords,
                                            std::int64_t limit) const;

  // Dictation history. addDictation throws UnstorableDateError, writing nothing, for such a createdAt.
  Dictation addDictation(const Dictation& dictation, std::int64_t keep) const;
  std::vector<Dictation> recentDictations(std::int64_t limit) const;
  void deleteDictation(std::int64_t id) const;
  void clearDictations() const;

 private:
  std::shared_ptr<db::DatabaseWriter> db_;
};

}  // namespace vorn
