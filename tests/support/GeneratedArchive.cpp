// Fills a fresh database with generated meetings through two prepared inserts inside one write transaction.
#include "GeneratedArchive.hpp"

#include <array>
#include <cstdio>
#include <random>
#include <vector>

#include "Database/Connection.hpp"
#include "Database/DatabaseQueue.hpp"
#include "Fixtures.hpp"
#include "VornStore/Models.hpp"

namespace vorn::testing {

namespace {

// Word frequencies fall off as 1/rank, so the first word is everywhere and the last ones are scarce.
constexpr std::array<std::string_view, 48> kVocabulary = {
    "update",   "team",     "plan",     "customer", "release",  "budget",   "review",   "design",
    "timeline", "feedback", "launch",   "metrics",  "hiring",   "roadmap",  "risk",     "sprint",
    "demo",     "contract", "pricing",  "support",  "security", "migration", "backlog", "partner",
    "invoice",  "training", "research", "prototype", "survey",  "budgeting", "forecast", "audit",
    "workshop", "vendor",   "quarter",  "priority", "estimate", "handover", "outage",   "rollout",
    "offsite",  "mentor",   "benchmark", "archive", "license",  "translation", "keynote", "warranty",
};

class WordSource {
 public:
  // lengths_ spans 8 to 16 inclusive and coin_ spans 0 to 1; all three distributions draw from the
  // one seeded engine.
  explicit WordSource(std::uint32_t seed) : random_(seed), lengths_(8, 16), coin_(0, 1) {
    std::vector<double> weights;
    // With weights of 1/rank over 48 words the total is about 4.46. So "update" is drawn about 22%
    // of the time and the 48th word about 0.5%.
    for (std::size_t rank = 1; rank <= kVocabulary.size(); ++rank) weights.push_back(1.0 / static_cast<double>(rank));
    words_ = std::discrete_distribution<std::size_t>(weights.begin(), weights.end());
  }

  // `count` words joined by spaces, or a random count from 8 to 16 when `count` is 0.
  bool heads() { return coin_(random_) == 1; }

  // Every word and length comes from random_, so the same seed and the same order of calls give
  // the same archive. Adding or reordering draws changes every later word.
  std::string sentence(int count = 0) {
    if (count == 0) count = lengths_(random_);
    std::string text;
    for (int i = 0; i < count; ++i) {
      if (i > 0) text += ' ';
      text += kVocabulary[words_(random_)];
    }
    return text;
  }

 private:
  std::mt19937 random_;
  std::uniform_int_distribution<int> lengths_;
  std::uniform_int_distribution<int> coin_;
  std::discrete_distribution<std::size_t> words_;
};

// An INSERT of every column of a row image, with one placeholder per column.
std::string insertStatement(std::string_view table, const RowImage& image) {
  std::string columns, placeholders;
  for (const auto& [column, value] : image) {
    // Every column but the first is preceded by ", " in both lists.
    if (!placeholders.empty()) columns += ", ", placeholders += ", ";
    columns += "\"" + column + "\"";
    placeholders += "?";
  }
  return "INSERT INTO \"" + std::string(table) + "\" (" + columns + ") VALUES (" + placeholders + ")";
}

// Values are bound in the image's iteration order. That order must match the column order
// insertStatement built from a row of the same shape.
void insert(db::Statement& statement, const RowImage& image) {
  std::vector<db::Value> values;
  values.reserve(image.size());
  for (const auto& [column, value] : image) values.push_back(value);
  statement.bind(std::move(values));
  statement.step();
}

Meeting generatedMeeting(int index, WordSource& words) {
  const Date start = dateFromText("2020-01-06 08:00:00.000");
  // Meeting i starts i hours after the first one: index 2 starts 7200 s later. Each meeting ends
  // 1800 s after it starts.
  const Date createdAt{start.sinceReferenceDate + 3600.0 * index};
  // The title has three words, and the text that starts with kGeneratedCommonWord puts the common
  // word into every meeting.
  Meeting meeting(generatedMeetingId(index), words.sentence(3), createdAt, Date{createdAt.sinceReferenceDate + 1800},
                  MeetingStatus::ready, std::string(kGeneratedCommonWord) + " " + words.sentence(30),
                  words.sentence(60));
  meeting.attendees = {"Ana", "Ben"};
  return meeting;
}

}  // namespace

std::string generatedMeetingId(int index) {
  char id[32];
  // %06d pads to six digits, so index 42 gives "Meeting-000042"; larger indexes only grow longer
  // and still fit the 32-byte buffer.
  std::snprintf(id, sizeof id, "Meeting-%06d", index);
  return id;
}

void generateArchive(const std::filesystem::path& path, int meetings, int linesPerMeeting, std::uint32_t seed) {
  // The schema is made first through its own connection, so the writer below only adds rows.
  createDatabaseFile(path);
  WordSource words(seed);
  db::Connection writer = db::Connection::openReadWrite(path.string());
  // A cache that holds the whole growing file spares the one transaction from spilling pages to disk.
  writer.execute("PRAGMA cache_size = -1048576");
  db::DatabaseQueue queue(std::move(writer));
  queue.write([&](db::Connection& connection) {
    // These shapes are used only for their column lists; their values are never inserted.
    const TranscriptLine lineShape(std::nullopt, "", Speaker::me, 0, 0, "");
    db::Statement meetingInsert = connection.prepare(insertStatement(Meeting::databaseTableName, Meeting().rowImage()));
    db::Statement lineInsert =
        connection.prepare(insertStatement(TranscriptLine::databaseTableName, lineShape.rowImage()));
    for (int m = 0; m < meetings; ++m) {
      const Meeting meeting = generatedMeeting(m, words);
      insert(meetingInsert, meeting.rowImage());
      const int rareLine = m % 100 == 37 ? linesPerMeeting / 2 : -1;
      for (int l = 0; l < linesPerMeeting; ++l) {
        // heads() is drawn first on each line, so about half of the lines begin with the spoken
        // word.
        std::string text = words.heads() ? std::string(kGeneratedSpokenWord) + " " : std::string();
        text += words.sentence();
        if (l == rareLine) text.append(" ").append(kGeneratedRareWord);
        const double start = 5.0 * l;
        insert(lineInsert, TranscriptLine(std::nullopt, meeting.id, l % 2 == 0 ? Speaker::me : Speaker::them, start,
                                          start + 4.5, std::move(text))
                               .rowImage());
      }
    }
  });
}

}  // namespace vorn::testing
