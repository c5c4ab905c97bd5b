// Measures building a search pattern, against the naive build that opens two fresh databases.
#include "Database/FullTextPattern.hpp"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::string_view typicalQuery = "Q3 roadmap review";

struct DatabaseCloser {
  void operator()(sqlite3* db) const noexcept { sqlite3_close_v2(db); }
};
struct StatementFinalizer {
  void operator()(sqlite3_stmt* statement) const noexcept { sqlite3_finalize(statement); }
};
using DatabaseHandle = std::unique_ptr<sqlite3, DatabaseCloser>;
using StatementHandle = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

DatabaseHandle openInMemory() {
  sqlite3* db = nullptr;
  // sqlite3_open_v2 can hand back a connection even when it fails, so it is wrapped first; the
  // reset then closes it and the caller sees an empty handle.
  const int rc = sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  DatabaseHandle handle(db);
  if (rc != SQLITE_OK) handle.reset();
  return handle;
}

StatementHandle prepare(sqlite3* db, std::string_view sql) {
  sqlite3_stmt* statement = nullptr;
  // The return code is not checked here: a failed prepare leaves the statement null, and callers
  // test for that.
  sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &statement, nullptr);
  return StatementHandle(statement);
}

// Token callback for xTokenize: it appends each token's bytes to the vector passed as the context
// and ignores the flags and offsets.
int collectToken(void* context, int, const char* token, int size, int, int) {
  static_cast<std::vector<std::string>*>(context)->emplace_back(token, static_cast<std::size_t>(size));
  return SQLITE_OK;
}

// Tokenizes with SQLite's own "ascii" tokenizer on a database opened for this one call.
std::optional<std::vector<std::string>> naiveTokens(std::string_view text) {
  const DatabaseHandle db = openInMemory();
  if (!db) return std::nullopt;
  fts5_api* api = nullptr;
  {
    // Binding a pointer of type "fts5_api_ptr" to fts5(?1) is how FTS5 hands out its API. The
    // enclosing block finalizes the statement before tokenizing begins.
    const StatementHandle statement = prepare(db.get(), "SELECT fts5(?1)");
    if (!statement) return std::nullopt;
    sqlite3_bind_pointer(statement.get(), 1, static_cast<void*>(&api), "fts5_api_ptr", nullptr);
    sqlite3_step(statement.get());
  }
  // If the statement failed or FTS5 is absent, api stays null.
  if (api == nullptr) return std::nullopt;
  void* context = nullptr;
  fts5_tokenizer methods{};
  Fts5Tokenizer* tokenizer = nullptr;
  if (api->xFindTokenizer(api, "ascii", &context, &methods) != SQLITE_OK) return std::nullopt;
  if (methods.xCreate(context, nullptr, 0, &tokenizer) != SQLITE_OK) return std::nullopt;
  std::vector<std::string> tokens;
  const int rc = methods.xTokenize(tokenizer, &tokens, FTS5_TOKENIZE_QUERY, text.data(),
                                   static_cast<int>(text.size()), &collectToken);
  // The tokenizer is deleted before rc is checked, so a failed tokenize does not leak it.
  methods.xDelete(tokenizer);
  if (rc != SQLITE_OK) return std::nullopt;
  return tokens;
}

// Checks the pattern on a second database opened for this one call.
bool naiveAccepts(const std::string& pattern) {
  const DatabaseHandle db = openInMemory();
  if (!db) return false;
  if (sqlite3_exec(db.get(), "CREATE VIRTUAL TABLE probe USING fts5(body)", nullptr, nullptr, nullptr) != SQLITE_OK) {
    return false;
  }
  const StatementHandle statement = prepare(db.get(), "SELECT rowid FROM probe WHERE probe MATCH ?");
  if (!statement) return false;
  if (sqlite3_bind_text(statement.get(), 1, pattern.data(), static_cast<int>(pattern.size()), SQLITE_STATIC) !=
      SQLITE_OK) {
    return false;
  }
  const int rc = sqlite3_step(statement.get());
  // The probe table is empty, so a well-formed pattern steps straight to SQLITE_DONE, while a
  // malformed one makes the step return an error code.
  return rc == SQLITE_DONE || rc == SQLITE_ROW;
}

// Each token becomes a prefix term, joined by spaces; "Q3 roadmap review" becomes "q3* roadmap*
// review*", because the ascii tokenizer folds ASCII case. Text with no tokens gives nullopt.
std::optional<std::string> naiveAllPrefixesPattern(std::string_view text) {
  const std::optional<std::vector<std::string>> tokens = naiveTokens(text);
  if (!tokens || tokens->empty()) return std::nullopt;
  std::string pattern;
  for (const std::string& token : *tokens) {
    if (!pattern.empty()) pattern += ' ';
    pattern += token + '*';
  }
  if (!naiveAccepts(pattern)) return std::nullopt;
  return pattern;
}

void BM_AllPrefixesPattern(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(vorn::db::allPrefixesPattern(typicalQuery));
}
BENCHMARK(BM_AllPrefixesPattern);

void BM_AnyTokenPattern(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(vorn::db::anyTokenPattern(typicalQuery));
}
BENCHMARK(BM_AnyTokenPattern);

void BM_AllPrefixesPatternTwoFreshDatabases(benchmark::State& state) {
  // Both builds are compared once before timing, so the naive timings only count when they produce
  // the same pattern as the real one.
  if (naiveAllPrefixesPattern(typicalQuery) != vorn::db::allPrefixesPattern(typicalQuery)) {
    state.SkipWithError("the naive build disagrees");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(naiveAllPrefixesPattern(typicalQuery));
}
BENCHMARK(BM_AllPrefixesPatternTwoFreshDatabases);

}  // namespace
