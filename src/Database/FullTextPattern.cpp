// Tokenizes by the "ascii" rule directly and lets SQLite vouch for every finished pattern.
#include "Database/FullTextPattern.hpp"

#include <memory>
#include <utility>

#include "Database/Connection.hpp"
#include "Database/DatabaseError.hpp"
#include "Text/Ascii.hpp"

namespace vorn::db {

namespace {

bool isTokenByte(char byte) { return !text::isAscii(byte) || text::isAsciiLetter(byte) || text::isAsciiDigit(byte); }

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
    try {
      match_.bind({std::string(pattern)});
      match_.step();
      // Ready for the next pattern, so that no step stays open between calls.
      match_.reset();
      return true;
    } catch (const DatabaseError&) {
      return false;
    }
  }

 private:
  PatternProbe(Connection db, Statement match) : db_(std::move(db)), match_(std::move(match)) {}

  static std::unique_ptr<PatternProbe> open() {
    try {
      Connection db = Connection::openInMemory();
      db.execute("CREATE VIRTUAL TABLE probe USING fts5(body)");
      Statement match = db.prepare("SELECT rowid FROM probe WHERE probe MATCH ?");
      return std::unique_ptr<PatternProbe>(new PatternProbe(std::move(db), std::move(match)));
    } catch (const DatabaseError&) {
      return nullptr;
    }
  }

  // Declared first so that it is closed last.
  Connection db_;
  Statement match_;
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
    while (index < text.size() && !isTokenByte(text[index])) ++index;
    if (index == text.size()) break;
    const std::size_t start = index;
    while (index < text.size() && isTokenByte(text[index])) ++index;
    text::lowerAsciiInPlace(tokens.emplace_back(text.substr(start, index - start)));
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
