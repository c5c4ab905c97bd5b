// Turns user words into FTS5 query patterns that are safe to hand to MATCH as typed.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorn::db {

// Cuts text into tokens as FTS5's "ascii" tokenizer does with default options: runs of ASCII
// letters, ASCII digits and bytes from 0x80 up are tokens, every other byte separates them,
// and A-Z are folded to a-z.
std::vector<std::string> asciiTokens(std::string_view text);

// Returns every token as a required prefix ("team* meeting*"), or none when the text has no
// token or SQLite refuses the pattern.
std::optional<std::string> allPrefixesPattern(std::string_view text);

// Returns the tokens as alternatives ("team OR meeting"), or none when the text has no token
// or SQLite refuses the pattern.
std::optional<std::string> anyTokenPattern(std::string_view text);

namespace detail {

// Returns whether SQLite runs `pattern` as the MATCH operand of an empty FTS5 table.
bool fts5Accepts(std::string_view pattern);

}  // namespace detail

}  // namespace vorn::db
