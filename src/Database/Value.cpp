// Renderings of column values for error descriptions.
#include "Database/Value.hpp"

#include <charconv>
#include <cstdio>

#include "Database/Overloaded.hpp"

namespace vorn::db {

namespace {

std::string quoted(const std::string& text) {
  std::string out;
  out.reserve(text.size() + 2);
  out.push_back('"');
  // Reading bytes as unsigned keeps those from 0x80 up out of the control test.
  for (unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      default:
        if (c < 0x20 || c == 0x7f) {
          char escape[8];
          // At most two hex digits follow, so the six-character escape and its NUL fit in eight
          // bytes.
          std::snprintf(escape, sizeof escape, "\\u{%x}", c);
          out += escape;
        } else {
          out.push_back(static_cast<char>(c));
        }
    }
  }
  out.push_back('"');
  return out;
}

}  // namespace

std::string shortestDecimal(double real) {
  char buffer[64];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, real);
  if (error != std::errc()) return "nan";
  return std::string(buffer, end);
}

std::string Value::description() const {
  // Blob contents never appear in the rendering, only the byte count.
  return std::visit(detail::Overloaded{
                        [](std::monostate) -> std::string { return "NULL"; },
                        [](std::int64_t integer) { return std::to_string(integer); },
                        [](double real) { return shortestDecimal(real); },
                        [](const std::string& text) { return quoted(text); },
                        [](const Blob& blob) { return "Data(" + std::to_string(blob.size()) + " bytes)"; },
                    },
                    storage_);
}

// Separators go only between items, so no arguments give "[]".
std::string describeArguments(const std::vector<Value>& arguments) {
  std::string out = "[";
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (i > 0) out += ", ";
    out += arguments[i].description();
  }
  out += "]";
  return out;
}

}  // namespace vorn::db
