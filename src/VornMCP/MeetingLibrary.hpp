// The server's read-only access to the meeting database: lookups, pages, search and hit excerpts.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Database/DatabaseQueue.hpp"
#include "VornStore/Models.hpp"

namespace vorn {

class MeetingLibrary {
 public:
  struct Match {
    enum class Place { notes, transcript };

    Place place = Place::notes;
    std::string excerpt;
    std::optional<double> at;

    // "title or notes" or "transcript".
    static std::string_view rawValue(Place place);
    static std::optional<Place> placeFromRaw(std::string_view raw);

    friend bool operator==(const Match&, const Match&) = default;
  };

  struct MeetingPage {
    std::vector<Meeting> meetings;
    std::int64_t total = 0;
  };

  struct TranscriptPage {
    std::vector<TranscriptLine> lines;
    std::int64_t total = 0;
  };

  // Opens the file read-only; throws MCPError when nothing is at the path, DatabaseError when it cannot be opened.
  static std::unique_ptr<MeetingLibrary> openReadOnly(const std::string& path);

  explicit MeetingLibrary(db::DatabaseQueue reader);

  // The meeting whose id equals `id` ignoring the case of ASCII letters.
  std::optional<Meeting> meeting(const std::string& id);
  // Meetings started within the inclusive bounds, newest first, with their total.
  MeetingPage list(std::int64_t limit, std::int64_t offset, std::optional<Date> since, std::optional<Date> until);
  // Meetings whose notes or one transcript line hold every word as a prefix, newest first.
  std::vector<Meeting> search(std::string_view query, std::int64_t limit);
  // Where the words hit inside one meeting, by its stored id.
  std::optional<Match> match(const std::string& meetingId, std::string_view query);
  // Where the words hit inside each meeting, by stored ids, in their order, all from one read: the transcript
  // lines of every meeting that needs them are scored in one walk over the words' hits.
  std::vector<std::optional<Match>> matches(const std::vector<std::string>& meetingIds, std::string_view query);
  // A page of a meeting's transcript by its stored id, by start then id, with the total.
  TranscriptPage transcript(const std::string& meetingId, std::int64_t offset, std::int64_t limit);

  // Collapses every run of white space and line breaks to one space and trims both ends.
  static std::string oneLine(std::string_view text);

 private:
  db::DatabaseQueue db_;
};

}  // namespace vorn
