// Tests of the full-text pattern builders, and of our tokenizer against SQLite's own "ascii" one.
#include "Database/FullTextPattern.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace vorn::db {
namespace {

using namespace std::string_literals;
using Tokens = std::vector<std::string>;

// SQLite's FTS5 "ascii" tokenizer with default options, reached through the FTS5 extension
// interface of a private in-memory database.
class SqliteAsciiTokenizer {
 public:
  // Opens a private in-memory database and obtains its `fts5_api` by binding a pointer tagged
  // "fts5_api_ptr" to `SELECT fts5(?1)`. It then looks up the "ascii" tokenizer and creates one
  // with no arguments, which gives its default options.
  SqliteAsciiTokenizer() {
    sqlite3* rawDb = nullptr;
    const int openRc = sqlite3_open_v2(":memory:", &rawDb, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // The handle is owned before `openRc` is checked, because SQLite can hand out a handle even
    // when opening fails, and that handle must still be closed.
    db_.reset(rawDb);
    if (openRc != SQLITE_OK) throw std::runtime_error("cannot open an in-memory database");

    fts5_api* api = nullptr;
    sqlite3_stmt* rawStatement = nullptr;
    // If FTS5 is absent, preparing fails and leaves `rawStatement` null, which the check below
    // reports.
    sqlite3_prepare_v2(db_.get(), "SELECT fts5(?1)", -1, &rawStatement, nullptr);
    const std::unique_ptr<sqlite3_stmt, StatementFinalizer> statement(rawStatement);
    if (!statement) throw std::runtime_error("SQLite has no FTS5");
    // `fts5()` writes into `api` only when the pointer's type string is "fts5_api_ptr".
    sqlite3_bind_pointer(statement.get(), 1, static_cast<void*>(&api), "fts5_api_ptr", nullptr);
    sqlite3_step(statement.get());
    // `api` stays null if the step did not fill it in.
    if (api == nullptr) throw std::runtime_error("SQLite hands out no fts5_api");

    void* context = nullptr;
    if (api->xFindTokenizer(api, "ascii", &context, &methods_) != SQLITE_OK) {
      throw std::runtime_error("FTS5 has no ascii tokenizer");
    }
    // The null argument list with count 0 selects the tokenizer's default options.
    if (methods_.xCreate(context, nullptr, 0, &tokenizer_) != SQLITE_OK) {
      throw std::runtime_error("cannot create the ascii tokenizer");
    }
  }

  SqliteAsciiTokenizer(const SqliteAsciiTokenizer&) = delete;
  SqliteAsciiTokenizer& operator=(const SqliteAsciiTokenizer&) = delete;

  // The tokenizer lives inside the database's FTS5 module, so it goes before the database closes.
  ~SqliteAsciiTokenizer() { methods_.xDelete(tokenizer_); }

  // Tokenizes in query mode. Each token reaches `collect`, which appends it to `tokens` through
  // the context pointer. The length is passed explicitly, so embedded NULs are tokenized rather
  // than ending the text.
  Tokens tokens(std::string_view text) const {
    Tokens tokens;
    const int rc = methods_.xTokenize(tokenizer_, &tokens, FTS5_TOKENIZE_QUERY, text.data(),
                                      static_cast<int>(text.size()), &collect);
    if (rc != SQLITE_OK) throw std::runtime_error("the ascii tokenizer failed");
    return tokens;
  }

 private:
  struct DatabaseCloser {
    void operator()(sqlite3* db) const noexcept { sqlite3_close_v2(db); }
  };
  struct StatementFinalizer {
    void operator()(sqlite3_stmt* statement) const noexcept { sqlite3_finalize(statement); }
  };

  // Copies exactly `size` bytes of each token and ignores the flags and offsets. It returns
  // SQLITE_OK so tokenizing continues.
  static int collect(void* context, int, const char* token, int size, int, int) {
    static_cast<Tokens*>(context)->emplace_back(token, static_cast<std::size_t>(size));
    return SQLITE_OK;
  }

  std::unique_ptr<sqlite3, DatabaseCloser> db_;
  // This table of functions is filled in by `xFindTokenizer`. The destructor and `tokens` call
  // through it.
  fts5_tokenizer methods_{};
  Fts5Tokenizer* tokenizer_ = nullptr;
};

// Texts mixing every kind of byte the tokenizer treats differently, from a fixed seed.
std::vector<std::string> randomTexts(std::size_t count) {
  // Multi-byte sequences, each appended whole as one piece.
  static const std::vector<std::string> characters = {
      "\xC3\xA9", "\xC3\x89", "\xC3\x9F", "\xE2\x80\x94", "\xE2\x80\x99", "\xC2\xA0",
      "\xE2\x80\xA8", "\xF0\x9F\x98\x80", "\xEF\xBB\xBF",
  };
  static const std::string punctuation = "!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~";
  // Single bytes, appended one at a time.
  static const std::string oddBytes = "\xFF\xFE\xC0\xC1\xF5\xF8";

  // A fixed seed makes every run produce the same texts, so a failing text can be reproduced.
  std::mt19937 random(20240611);
  // Gives a value uniform in 0 to `bound - 1`. Every call here passes a `bound` of at least 1.
  auto below = [&](std::size_t bound) { return std::uniform_int_distribution<std::size_t>(0, bound - 1)(random); };
  std::vector<std::string> texts;
  for (std::size_t i = 0; i < count; ++i) {
    std::string text;
    // Between 0 and 24 pieces, so some texts are empty.
    const std::size_t pieces = below(25);
    for (std::size_t piece = 0; piece < pieces; ++piece) {
      switch (below(10)) {
        case 0: text += static_cast<char>('a' + below(26)); break;
        case 1: text += static_cast<char>('A' + below(26)); break;
        case 2: text += static_cast<char>('0' + below(10)); break;
        case 3: text += punctuation[below(punctuation.size())]; break;
        // One time in four this gives 0x7F; otherwise it gives a byte from 0 to 0x20.
        case 4: text += below(4) == 0 ? '\x7F' : static_cast<char>(below(0x21)); break;
        case 5: text += '\0'; break;
        case 6: text += characters[below(characters.size())]; break;
        // These are bytes from 0x80 to 0xBF.
        case 7: text += static_cast<char>(0x80 + below(0x40)); break;
        case 8: text += oddBytes[below(oddBytes.size())]; break;
        default: text += static_cast<char>(below(256)); break;
      }
    }
    texts.push_back(std::move(text));
  }
  return texts;
}

// Every byte alone and between two letters, plus texts a person would type.
std::vector<std::string> handPickedTexts() {
  // The `s` suffix keeps the NUL inside "a\0b"; a plain literal would end at it.
  std::vector<std::string> texts = {
      "", " ", "Team meeting", "Q3 roadmap, rev2.0!", "follow-up user_id", "Budget AND (Q3 OR plan*)",
      "Café Zürich", "ÉTÉ", "naïve—test", "don't", "don’t", "\"quoted words\"", "NEAR(a b, 3)",
      "col:value ^start +plus {braces}", "a\0b"s, "tab\there\nnew\r\nline", "\xFF\xFE\xFD", "\x80",
      "trailing   ", "   leading", "MiXeD CaSe 123ABC",
  };
  // This adds 512 texts: each byte on its own, and each byte between 'A' and 'z'. They show
  // whether the byte splits a token and how the 'A' is folded.
  for (int byte = 0; byte < 256; ++byte) {
    texts.push_back(std::string(1, static_cast<char>(byte)));
    texts.push_back("A"s + static_cast<char>(byte) + "z");
  }
  return texts;
}

// Builds the expected pattern from tokens. With `{"a", "b"}`, suffix "*" and separator " " give
// "a* b*", and suffix "" with " OR " gives "a OR b". No tokens gives `std::nullopt`, as the
// builders return for such text.
std::optional<std::string> joined(const Tokens& tokens, std::string_view suffix, std::string_view separator) {
  if (tokens.empty()) return std::nullopt;
  std::string pattern;
  for (const std::string& token : tokens) {
    if (!pattern.empty()) pattern += separator;
    pattern += token + std::string(suffix);
  }
  return pattern;
}

struct PatternCase {
  std::string text;
  Tokens tokens;
  std::optional<std::string> allPrefixes;
  std::optional<std::string> anyToken;
};

TEST(FullTextPattern, buildsBothPatternsFromTypedWords) {
  // Only ASCII letters are lowercased: "ÉTÉ" gives "ÉtÉ". Non-ASCII bytes stay inside the token,
  // duplicates are kept, and operator words such as AND come out as lowercase tokens.
  const PatternCase cases[] = {
      {"Team meeting", {"team", "meeting"}, "team* meeting*", "team OR meeting"},
      {"Q3 roadmap, rev2.0!", {"q3", "roadmap", "rev2", "0"}, "q3* roadmap* rev2* 0*", "q3 OR roadmap OR rev2 OR 0"},
      {"alpha", {"alpha"}, "alpha*", "alpha"},
      {"follow-up user_id", {"follow", "up", "user", "id"}, "follow* up* user* id*", "follow OR up OR user OR id"},
      {"Budget AND (Q3 OR plan*)", {"budget", "and", "q3", "or", "plan"}, "budget* and* q3* or* plan*",
       "budget OR and OR q3 OR or OR plan"},
      {"Café Zürich", {"café", "zürich"}, "café* zürich*", "café OR zürich"},
      {"ÉTÉ", {"ÉtÉ"}, "ÉtÉ*", "ÉtÉ"},
      {"naïve—test", {"naïve—test"}, "naïve—test*", "naïve—test"},
      {"echo echo", {"echo", "echo"}, "echo* echo*", "echo OR echo"},
      {"don't", {"don", "t"}, "don* t*", "don OR t"},
      {"don’t", {"don’t"}, "don’t*", "don’t"},
      {"AND", {"and"}, "and*", "and"},
      {"OR NOT AND", {"or", "not", "and"}, "or* not* and*", "or OR not OR and"},
      {"NEAR(alpha beta)", {"near", "alpha", "beta"}, "near* alpha* beta*", "near OR alpha OR beta"},
      {"\"quarterly review\"", {"quarterly", "review"}, "quarterly* review*", "quarterly OR review"},
      {"title:plan ^start +more {a b}", {"title", "plan", "start", "more", "a", "b"},
       "title* plan* start* more* a* b*", "title OR plan OR start OR more OR a OR b"},
      {"tab\tnew\nnul\0end"s, {"tab", "new", "nul", "end"}, "tab* new* nul* end*", "tab OR new OR nul OR end"},
      {"—", {"—"}, "—*", "—"},
      {"\xFF\x80", {"\xFF\x80"}, "\xFF\x80*", "\xFF\x80"},
      {"", {}, std::nullopt, std::nullopt},
      {"   ", {}, std::nullopt, std::nullopt},
      {"---", {}, std::nullopt, std::nullopt},
      {"***", {}, std::nullopt, std::nullopt},
      {"\"()\" : ^ + {} ' _ .", {}, std::nullopt, std::nullopt},
      {"\t\r\n\x01\x1F\x7F\0"s, {}, std::nullopt, std::nullopt},
  };
  for (const PatternCase& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(asciiTokens(c.text), c.tokens);
    EXPECT_EQ(allPrefixesPattern(c.text), c.allPrefixes);
    EXPECT_EQ(anyTokenPattern(c.text), c.anyToken);
  }
}

TEST(FullTextPattern, buildsPatternsFromVeryLongText) {
  Tokens tokens;
  std::string text;
  // There are 5000 capitalized words with alternating separators, so every expected token is
  // lowercase and every separator must split.
  for (int i = 0; i < 5000; ++i) {
    tokens.push_back("word" + std::to_string(i));
    text += "Word" + std::to_string(i) + (i % 2 == 0 ? ", " : " - ");
  }
  EXPECT_EQ(allPrefixesPattern(text), joined(tokens, "*", " "));
  EXPECT_EQ(anyTokenPattern(text), joined(tokens, "", " OR "));

  // A single token one million bytes long.
  const std::string longWord(1'000'000, 'x');
  EXPECT_EQ(allPrefixesPattern("  " + longWord + "!"), longWord + "*");
  EXPECT_EQ(anyTokenPattern(longWord), longWord);
}

TEST(FullTextPattern, checkRefusesWhatFts5CannotRunAndRecovers) {
  const struct {
    std::string pattern;
    bool accepted;
  } cases[] = {
      {"\"", false},     {"alpha*", true}, {"AND", false}, {"alpha OR beta", true},
      {"(alpha", false}, {"beta*", true},  {"x:y", false}, {"ÉtÉ* —*", true},
  };
  // Alternating refusals and acceptances shows that a refused pattern leaves the check usable.
  for (const auto& c : cases) {
    // The pattern is streamed after the comparison so a failure names it.
    EXPECT_EQ(detail::fts5Accepts(c.pattern), c.accepted) << c.pattern;
  }
}

// There are 8 threads with 200 rounds each. Round 199 is odd, so each final result comes from
// `allPrefixesPattern`. For thread 3 the text `Thread 3 "AND"` gives "thread* 3* and*".
TEST(FullTextPattern, buildsOnManyThreadsAtOnce) {
  std::vector<std::optional<std::string>> results(8);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < results.size(); ++t) {
    threads.emplace_back([&results, t] {
      const std::string text = "Thread " + std::to_string(t) + " \"AND\"";
      for (int round = 0; round < 200; ++round) {
        results[t] = round % 2 == 0 ? anyTokenPattern(text) : allPrefixesPattern(text);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (std::size_t t = 0; t < results.size(); ++t) {
    EXPECT_EQ(results[t], "thread* " + std::to_string(t) + "* and*");
  }
}

TEST(FullTextPattern, tokensEqualSqliteAsciiTokenizer) {
  const SqliteAsciiTokenizer sqlite;
  std::vector<std::string> texts = handPickedTexts();
  // 5000 seeded random texts are added after the hand-picked ones.
  for (std::string& text : randomTexts(5000)) texts.push_back(std::move(text));
  for (const std::string& text : texts) {
    const Tokens expected = sqlite.tokens(text);
    // ASSERT stops at the first mismatch, and `PrintToString` shows the text's bytes escaped.
    ASSERT_EQ(asciiTokens(text), expected) << testing::PrintToString(text);
    // Whatever the bytes, a text with a token gives a pattern.
    ASSERT_EQ(allPrefixesPattern(text), joined(expected, "*", " ")) << testing::PrintToString(text);
    ASSERT_EQ(anyTokenPattern(text), joined(expected, "", " OR ")) << testing::PrintToString(text);
  }
}

}  // namespace
}  // namespace vorn::db
