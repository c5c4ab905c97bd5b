// Measures appending and replacing a 5,000-line transcript through the store, against the bare inserts of the
// same rows in one transaction on a plain connection to a file with the same schema.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Database/Connection.hpp"
#include "Database/DatabaseQueue.hpp"
#include "Fixtures.hpp"
#include "TestSupport.hpp"
#include "VornStore/SpeakerSource.hpp"
#include "VornStore/Store.hpp"

namespace {

using vorn::Speaker;
using vorn::Store;
using vorn::TranscriptLine;
namespace db = vorn::db;
namespace support = vorn::testing;

// Used both as the row count of every transcript and as the factor in SetItemsProcessed, so
// reported rates are lines per second.
constexpr int kLines = 5000;
// The meeting BenchFile saves; every generated line refers to it, so the inserts need that meeting
// row to exist while foreign keys are on.
constexpr const char* kMeetingId = "bench-meeting";

// Lines of two sides taking turns, with a dozen words each; `named` gives the other side a typed name.
std::vector<TranscriptLine> transcriptLines(bool named) {
  std::vector<TranscriptLine> lines;
  lines.reserve(kLines);
  for (int i = 0; i < kLines; ++i) {
    // Even indexes are `me` and odd ones `them`, giving 2,500 lines to each side.
    const Speaker speaker = i % 2 == 0 ? Speaker::me : Speaker::them;
    TranscriptLine line(std::nullopt, kMeetingId, speaker, i * 2.0, i * 2.0 + 1.8,
                        "line " + std::to_string(i) + " of the quarterly roadmap review, budget and hiring plans");
    // Only the odd-indexed `them` lines get a label and source; `me` lines keep both unset and are
    // bound as NULL.
    if (named && speaker == Speaker::them) {
      line.speakerLabel = "Anna";
      line.speakerSource = std::string(vorn::SpeakerSource::typed);
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

// A migrated database file holding one meeting, in a directory of its own.
class BenchFile {
 public:
  // Saves the meeting the transcript lines point to before any benchmark writes lines into the
  // file.
  BenchFile() {
    Store store = openStore();
    store.save(support::makeMeeting(kMeetingId, "Roadmap", "2026-11-13 13:05:00.000"));
  }
  // Each call opens a fresh read-write connection on the same file, so the timed store and the
  // after-loop checks use separate connections.
  Store openStore() const {
    return Store(std::make_shared<db::DatabaseQueue>(db::Connection::openReadWrite(path())));
  }
  std::string path() const { return (directory_ / "vorn.sqlite").string(); }

 private:
  support::TemporaryDirectory directory_;
};

// The baseline: a plain sqlite3 connection, one prepared INSERT stepped for every row, one transaction.
class BareWriter {
 public:
  // Opens without SQLITE_OPEN_CREATE, so the file must already exist; BenchFile has created and
  // migrated it by then.
  explicit BareWriter(const std::string& path) {
    sqlite3* raw = nullptr;
    sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    db_.reset(raw);
    // Matches the setting every store connection gets, so the baseline pays the same foreign-key
    // check on each row.
    exec("PRAGMA foreign_keys = ON");
    sqlite3_stmt* statement = nullptr;
    // Prepared once and reused for every row; "end" is quoted because END is an SQL keyword, and
    // length -1 reads the text up to its NUL.
    sqlite3_prepare_v2(db_.get(),
                       "INSERT INTO transcriptLine (id, meetingId, speaker, start, \"end\", text, speakerLabel, "
                       "speakerSource) VALUES (NULL, ?, ?, ?, ?, ?, ?, ?)",
                       -1, &statement, nullptr);
    insert_.reset(statement);
  }

  void exec(const char* sql) { sqlite3_exec(db_.get(), sql, nullptr, nullptr, nullptr); }

  void insertAll(const std::vector<TranscriptLine>& lines) {
    // Each row rebinds all seven parameters, so no value carries over from the previous row; reset
    // lets the same statement step again.
    sqlite3_stmt* s = insert_.get();
    for (const TranscriptLine& line : lines) {
      bindText(s, 1, line.meetingId);
      // The speaker is stored as the text "me" or "them".
      bindText(s, 2, line.speaker == Speaker::me ? "me" : "them");
      sqlite3_bind_double(s, 3, line.start);
      sqlite3_bind_double(s, 4, line.end);
      bindText(s, 5, line.text);
      bindOptional(s, 6, line.speakerLabel);
      bindOptional(s, 7, line.speakerSource);
      sqlite3_step(s);
      sqlite3_reset(s);
    }
  }

  // Runs in autocommit mode when called outside BEGIN, and removes only the benchmark meeting's
  // rows.
  void deleteAll() { exec(("DELETE FROM transcriptLine WHERE meetingId = '" + std::string(kMeetingId) + "'").c_str()); }

 private:
  static void bindText(sqlite3_stmt* s, int position, const std::string& text) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the binding does not depend on the string
    // outliving the step.
    sqlite3_bind_text(s, position, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  }
  // An unset optional becomes SQL NULL.
  static void bindOptional(sqlite3_stmt* s, int position, const std::optional<std::string>& text) {
    if (text) {
      bindText(s, position, *text);
    } else {
      sqlite3_bind_null(s, position);
    }
  }

  struct Closer {
    void operator()(sqlite3* db) const noexcept { sqlite3_close_v2(db); }
  };
  struct Finalizer {
    void operator()(sqlite3_stmt* s) const noexcept { sqlite3_finalize(s); }
  };
  // Declared before insert_, so it is destroyed after it: the statement is finalized before the
  // connection closes.
  std::unique_ptr<sqlite3, Closer> db_;
  std::unique_ptr<sqlite3_stmt, Finalizer> insert_;
};

// Counts every row of the table, which equals the meeting's rows because the file holds only that
// one meeting.
std::int64_t storedLines(const Store& store) {
  return store.db().read(
      [](const db::Connection& connection) { return connection.fetchInteger("SELECT count(*) FROM transcriptLine"); });
}

void BM_StoreAppend(benchmark::State& state) {
  const BenchFile file;
  const Store store = file.openStore();
  const std::vector<TranscriptLine> lines = transcriptLines(false);
  // Only append is timed; the paused delete empties the table so each iteration inserts 5,000
  // lines into an empty table.
  for (auto _ : state) {
    benchmark::DoNotOptimize(store.append(lines));
    state.PauseTiming();
    store.db().write([](db::Connection& connection) { connection.execute("DELETE FROM transcriptLine"); });
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_StoreAppend)->Unit(benchmark::kMillisecond);

void BM_BareInserts(benchmark::State& state) {
  const BenchFile file;
  BareWriter bare(file.path());
  const std::vector<TranscriptLine> lines = transcriptLines(false);
  for (auto _ : state) {
    // BEGIN IMMEDIATE mirrors the write transaction the store's write blocks open, so both sides
    // pay the same locking.
    bare.exec("BEGIN IMMEDIATE TRANSACTION");
    bare.insertAll(lines);
    bare.exec("COMMIT TRANSACTION");
    state.PauseTiming();
    bare.deleteAll();
    state.ResumeTiming();
  }
  // Checked once after the loop through a separate store connection, to confirm the paused deletes
  // really emptied the table.
  if (storedLines(file.openStore()) != 0) state.SkipWithError("the rows were not deleted");
  state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_BareInserts)->Unit(benchmark::kMillisecond);

// Replacing reads the stored lines, carries names, deletes and inserts; `named` makes every pair of a new
// line and a typed old line of its side count.
void replace(benchmark::State& state, bool named) {
  const BenchFile file;
  const Store store = file.openStore();
  const std::vector<TranscriptLine> lines = transcriptLines(named);
  // The table holds 5,000 lines before the loop, so every timed replace reads and swaps a full
  // transcript.
  store.append(lines);
  for (auto _ : state) benchmark::DoNotOptimize(store.replaceTranscript(kMeetingId, lines));
  // Replacing with the same lines must leave exactly kLines rows however many iterations ran.
  if (storedLines(store) != kLines) state.SkipWithError("the transcript has the wrong length");
  state.SetItemsProcessed(state.iterations() * kLines);
}

void BM_StoreReplace(benchmark::State& state) { replace(state, false); }
BENCHMARK(BM_StoreReplace)->Unit(benchmark::kMillisecond);

void BM_StoreReplaceKeepingTypedNames(benchmark::State& state) { replace(state, true); }
BENCHMARK(BM_StoreReplaceKeepingTypedNames)->Unit(benchmark::kMillisecond);

void BM_BareDeleteAndInserts(benchmark::State& state) {
  const BenchFile file;
  BareWriter bare(file.path());
  const std::vector<TranscriptLine> lines = transcriptLines(false);
  // This seeding insert runs before the loop, so it is not timed.
  bare.insertAll(lines);
  for (auto _ : state) {
    bare.exec("BEGIN IMMEDIATE TRANSACTION");
    // The delete and the inserts share one timed transaction, the bare counterpart of a replace
    // without reading or carrying names.
    bare.deleteAll();
    bare.insertAll(lines);
    bare.exec("COMMIT TRANSACTION");
  }
  state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_BareDeleteAndInserts)->Unit(benchmark::kMillisecond);

}  // namespace
