// Strict parsing through nlohmann's SAX interface, which also sees the lexeme of every number.
#include "VornMCP/JsonMessage.hpp"

#include <utility>

#include "Text/JsonString.hpp"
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
    if (!text::isValidUtf8(text)) return false;
    text::appendJsonString(out_, text);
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
