// Strict parsing through nlohmann's SAX interface, which also sees the lexeme of every number.
#include "VornMCP/JsonMessage.hpp"

#include <cstdint>
#include <cstring>
#include <utility>

#include "Text/Text.hpp"

namespace vorn {

namespace {

using nlohmann::json;

// Builds the value as nlohmann's own DOM parser does, refusing deep nesting and noting a big integer id.
class MessageReader {
 public:
  MessageReader(json& root, int maxDepth) : dom_(root, /*allow_exceptions=*/false), maxDepth_(maxDepth) {}

  bool null() { return dom_.null(); }
  bool boolean(bool value) { return dom_.boolean(value); }
  bool number_integer(json::number_integer_t value) { return dom_.number_integer(value); }
  bool number_unsigned(json::number_unsigned_t value) { return dom_.number_unsigned(value); }
  bool number_float(json::number_float_t value, const json::string_t& lexeme) {
    if (readingId_ && lexeme.find_first_of(".eE") == std::string::npos) bigIntegerId = lexeme;
    return dom_.number_float(value, lexeme);
  }
  bool string(json::string_t& value) { return dom_.string(value); }
  bool binary(json::binary_t& value) { return dom_.binary(value); }
  bool start_object(std::size_t elements) { return enter() && dom_.start_object(elements); }
  bool end_object() {
    --depth_;
    return dom_.end_object();
  }
  bool start_array(std::size_t elements) { return enter() && dom_.start_array(elements); }
  bool end_array() {
    --depth_;
    return dom_.end_array();
  }
  bool key(json::string_t& name) {
    // A repeated "id" replaces the earlier one, as it does in the value.
    readingId_ = depth_ == 1 && name == "id";
    if (readingId_) bigIntegerId.reset();
    return dom_.key(name);
  }
  bool parse_error(std::size_t position, const std::string& token, const nlohmann::detail::exception& error) {
    return dom_.parse_error(position, token, error);
  }

  std::optional<std::string> bigIntegerId;

 private:
  bool enter() {
    readingId_ = false;
    return ++depth_ <= maxDepth_;
  }

  nlohmann::detail::json_sax_dom_parser<json> dom_;
  int maxDepth_;
  int depth_ = 0;
  bool readingId_ = false;
};

// Whether one of eight bytes needs an escape: a quotation mark, a reverse solidus or a control character.
bool needsEscape(std::uint64_t word) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
  const auto hasByteBelow = [&](std::uint64_t bytes, std::uint64_t bound) {
    return ((bytes - kOnes * bound) & ~bytes & kHighBits) != 0;
  };
  return hasByteBelow(word ^ (kOnes * '"'), 1) || hasByteBelow(word ^ (kOnes * '\\'), 1) || hasByteBelow(word, 0x20);
}

// Writes compact JSON as nlohmann's dump does, members in the object's order, but escapes texts span by span:
// a reply can carry a transcript of half a megabyte. Throws nothing; false when a text is not valid UTF-8.
class CompactWriter {
 public:
  CompactWriter(std::string& out, const std::optional<std::string>& bigIntegerId)
      : out_(out), bigIntegerId_(bigIntegerId) {}

  bool write(const json& value, bool topLevel) {
    switch (value.type()) {
      case json::value_t::object: {
        out_.push_back('{');
        bool first = true;
        for (auto member = value.begin(); member != value.end(); ++member) {
          if (!first) out_.push_back(',');
          first = false;
          if (!writeText(member.key())) return false;
          out_.push_back(':');
          if (topLevel && bigIntegerId_ && member.key() == "id") {
            out_ += *bigIntegerId_;
          } else if (!write(member.value(), false)) {
            return false;
          }
        }
        out_.push_back('}');
        return true;
      }
      case json::value_t::array: {
        out_.push_back('[');
        for (std::size_t i = 0; i < value.size(); ++i) {
          if (i > 0) out_.push_back(',');
          if (!write(value[i], false)) return false;
        }
        out_.push_back(']');
        return true;
      }
      case json::value_t::string: return writeText(value.get_ref<const json::string_t&>());
      case json::value_t::null:
      case json::value_t::boolean:
      case json::value_t::number_integer:
      case json::value_t::number_unsigned:
      case json::value_t::number_float:
      case json::value_t::binary:
      case json::value_t::discarded: out_ += value.dump(-1, ' ', /*ensure_ascii=*/false, json::error_handler_t::strict);
    }
    return true;
  }

 private:
  bool writeText(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    if (!text::isValidUtf8(text)) return false;
    out_.reserve(out_.size() + text.size() + 2);
    out_.push_back('"');
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size();) {
      if (std::uint64_t word = 0; i + sizeof word <= text.size()) {
        std::memcpy(&word, text.data() + i, sizeof word);
        if (!needsEscape(word)) {
          i += sizeof word;
          continue;
        }
      }
      const auto c = static_cast<unsigned char>(text[i]);
      if (c >= 0x20 && c != '"' && c != '\\') {
        ++i;
        continue;
      }
      out_.append(text.data() + start, i - start);
      start = ++i;
      switch (c) {
        case '"': out_ += "\\\""; break;
        case '\\': out_ += "\\\\"; break;
        case '\b': out_ += "\\b"; break;
        case '\f': out_ += "\\f"; break;
        case '\n': out_ += "\\n"; break;
        case '\r': out_ += "\\r"; break;
        case '\t': out_ += "\\t"; break;
        default:
          out_ += "\\u00";
          out_.push_back(kHex[c >> 4]);
          out_.push_back(kHex[c & 0xF]);
      }
    }
    out_.append(text.data() + start, text.size() - start);
    out_.push_back('"');
    return true;
  }

  std::string& out_;
  const std::optional<std::string>& bigIntegerId_;
};

}  // namespace

std::optional<JsonMessage> JsonMessage::parse(std::string_view line, int maxDepth) {
  // The parser takes a NUL byte for the end of its input; JSON has no place for a raw one.
  if (line.find('\0') != std::string_view::npos) return std::nullopt;
  try {
    JsonMessage message;
    MessageReader reader(message.value, maxDepth);
    if (!json::sax_parse(line.begin(), line.end(), &reader) || !message.value.is_structured()) return std::nullopt;
    message.bigIntegerId = std::move(reader.bigIntegerId);
    return message;
  } catch (...) {
    // Some refusals may still surface as exceptions.
    return std::nullopt;
  }
}

std::optional<std::string> encodeReply(const json& reply, const std::optional<std::string>& bigIntegerId) {
  try {
    std::string text;
    if (!CompactWriter(text, bigIntegerId).write(reply, true)) return std::nullopt;
    return text;
  } catch (...) {
    return std::nullopt;
  }
}

}  // namespace vorn
