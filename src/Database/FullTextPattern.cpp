// Tokenizes by the "ascii" rule directly and lets SQLite vouch for every finished pattern.
#include "Database/FullTextPattern.hpp"

#include <sqlite3.h>

#include <memory>
#include <utility>

namespace vorn::db {

namespace {

bool isTokenByte(unsigned char byte) {
  return byte >= 0x80 || (byte >= '0' && byte <= '9') || (byte >= 'a' && byte <= 'z') ||
         (byte >= 'A' && byte <= 'Z');
}

char foldAscii(char byte) {
  return (byte >= 'A' && byte <= 'Z') ? static_cast<char>(byte - 'A' + 'a') : byte;
}

struct DatabaseCloser {
  void operator()(sqlite3* db) const noexcept { sqlite3_close_v2(db); }
};

struct StatementFinalizer {
  // The result repeats the last step's error, which has already been seen.
  void operator()(sqlite3_stmt* statement) const noexcept { sqlite3_finalize(statement); }
};

// An empty FTS5 table with a prepared MATCH on it. The table never gets a row, so one kept per
// thread answers exactly as a fresh database would, at the cost of a single step.
class PatternProbe {
 public:
  // Returns this thread's probe, made on first use; null when SQLite cannot make one, in which
  // case the next call tries again.
  static PatternProbe* forThisThread() {
    thread_local std::unique_ptr<PatternProbe> probe;
    if (!probe) probe = open();
    return probe.get();
  }

  bool accepts(std::string_view pattern) {
    sqlite3_stmt* statement = match_.get();
    // A null pointer would bind NULL instead of the empty text.
    const char* bytes = pattern.empty() ? "" : pattern.data();
    bool accepted = sqlite3_bind_text64(statement, 1, bytes, pattern.size(), SQLITE_STATIC, SQLITE_UTF8) == SQLITE_OK;
    if (accepted) {
      const int rc = sqlite3_step(statement);
      accepted = rc == SQLITE_DONE || rc == SQLITE_ROW;
    }
    // Leaves the statement ready for the next pattern and lets go of this one's bytes.
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    return accepted;
  }

 private:
  using DatabaseHandle = std::unique_ptr<sqlite3, DatabaseCloser>;
  using StatementHandle = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

  PatternProbe(DatabaseHandle db, StatementHandle match) : db_(std::move(db)), match_(std::move(match)) {}

  static std::unique_ptr<PatternProbe> open() {
    sqlite3* rawDb = nullptr;
    const int openRc = sqlite3_open_v2(":memory:", &rawDb,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    // The handle exists even when opening failed, and must be closed either way.
    DatabaseHandle db(rawDb);
    if (openRc != SQLITE_OK) return nullptr;
    if (sqlite3_exec(db.get(), "CREATE VIRTUAL TABLE probe USING fts5(body)", nullptr, nullptr, nullptr) != SQLITE_OK) {
      return nullptr;
    }
    constexpr std::string_view sql = "SELECT rowid FROM probe WHERE probe MATCH ?";
    sqlite3_stmt* rawStatement = nullptr;
    const int prepareRc =
        sqlite3_prepare_v2(db.get(), sql.data(), static_cast<int>(sql.size()), &rawStatement, nullptr);
    StatementHandle match(rawStatement);
    if (prepareRc != SQLITE_OK || !match) return nullptr;
    return std::unique_ptr<PatternProbe>(new PatternProbe(std::move(db), std::move(match)));
  }

  // Declared first so that it is closed last.
  DatabaseHandle db_;
  StatementHandle match_;
};

std::optional<std::string> buildPattern(std::string_view text, std::string_view suffix, std::string_view separator) {
  const std::vector<std::string> tokens = asciiTokens(text);
  if (tokens.empty()) return std::nullopt;
  std::string pattern;
  for (const std::string& token : tokens) {
    if (!pattern.empty()) pattern += separator;
    pattern += token;
    pattern += suffix;
  }
  if (!detail::fts5Accepts(pattern)) return std::nullopt;
  return pattern;
}

}  // namespace

std::vector<std::string> asciiTokens(std::string_view text) {
  std::vector<std::string> tokens;
  std::size_t index = 0;
  while (index < text.size()) {
    while (index < text.size() && !isTokenByte(static_cast<unsigned char>(text[index]))) ++index;
    if (index == text.size()) break;
    const std::size_t start = index;
    while (index < text.size() && isTokenByte(static_cast<unsigned char>(text[index]))) ++index;
    std::string& token = tokens.emplace_back(text.substr(start, index - start));
    for (char& byte : token) byte = foldAscii(byte);
  }
  return tokens;
}

std::optional<std::string> allPrefixesPattern(std::string_view text) { return buildPattern(text, "*", " "); }

std::optional<std::string> anyTokenPattern(std::string_view text) { return buildPattern(text, "", " OR "); }

namespace detail {

bool fts5Accepts(std::string_view pattern) {
  PatternProbe* probe = PatternProbe::forThisThread();
  return probe != nullptr && probe->accepts(pattern);
}

}  // namespace detail

}  // namespace vorn::db
