// A single SQLite column value or statement argument, and its rendering in error texts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vorn::db {

using Blob = std::vector<unsigned char>;

class Value {
 public:
  using Storage = std::variant<std::monostate, std::int64_t, double, std::string, Blob>;

  Value() = default;  // NULL
  Value(std::nullptr_t) {}
  Value(std::int64_t integer) : storage_(integer) {}
  Value(int integer) : storage_(static_cast<std::int64_t>(integer)) {}
  Value(double real) : storage_(real) {}
  Value(std::string text) : storage_(std::move(text)) {}
  Value(std::string_view text) : storage_(std::string(text)) {}
  Value(const char* text) : storage_(std::string(text)) {}
  Value(Blob blob) : storage_(std::move(blob)) {}

  bool isNull() const { return std::holds_alternative<std::monostate>(storage_); }
  const Storage& storage() const { return storage_; }

  // Renders the value as error descriptions show it: NULL, 42, 1.5, "text", Data(3 bytes).
  std::string description() const;

  friend bool operator==(const Value&, const Value&) = default;

 private:
  Storage storage_;
};

// Renders a list of arguments as "[a, b]".
std::string describeArguments(const std::vector<Value>& arguments);

// Writes a real as the shortest decimal text that reads back as the same double.
std::string shortestDecimal(double real);

}  // namespace vorn::db
