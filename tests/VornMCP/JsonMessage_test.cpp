// Writing replies: the same compact text nlohmann writes, big integer ids as they came, no text that is no UTF-8.
#include "VornMCP/JsonMessage.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace vorn {
namespace {

using nlohmann::json;

// Covers each escape class JSON has, plus a NUL; sizeof minus one keeps the embedded NUL but drops
// the terminator.
constexpr char kControls[] = "quote \" back \\ slash / tab \t line \n cr \r bell \x07 nul \0 unit \x1f del \x7f";

TEST(JsonMessage, writesRepliesAsCompactJson) {
  const json cases[] = {
      json::object(),
      json::array(),
      {{"jsonrpc", "2.0"}, {"id", nullptr}, {"error", {{"code", -32700}, {"message", "Parse error"}}}},
      {{"text", std::string(kControls, sizeof kControls - 1)}},
      {{"text", "\xC3\xA9 \xE2\x80\xA6 \xF0\x9F\x98\x80 \xE2\x80\xA8"}, {"b", true}, {"f", false}},
      {{"numbers", {0, -1, 9223372036854775807LL, 18446744073709551615ULL, 1.0, -2.5, 1e300}}},
      {{"nested", {{"list", {json::array(), json::object(), {{"k", "v"}}}}}}, {"\xC3\xA9\n", "key"}},
  };
  for (const json& value : cases) {
    // The expected text is nlohmann's own compact dump with non-ASCII kept as UTF-8 and strict
    // error handling, so encodeReply must match it byte for byte.
    const std::string expected = value.dump(-1, ' ', false, json::error_handler_t::strict);
    SCOPED_TRACE(expected);
    EXPECT_EQ(encodeReply(value, std::nullopt), expected);
  }
}

TEST(JsonMessage, writesNothingForATextThatIsNoUtf8) {
  // Invalid UTF-8 anywhere, whether in a value, in a key or as an encoded surrogate, gives nullopt
  // and no partly written line.
  EXPECT_EQ(encodeReply({{"result", {{"text", "ok \xff"}}}}, std::nullopt), std::nullopt);
  EXPECT_EQ(encodeReply({{"result", {{"bad \xC3", 1}}}}, std::nullopt), std::nullopt);
  EXPECT_EQ(encodeReply({{"result", {"\xED\xA0\x80"}}}, std::nullopt), std::nullopt);  // an encoded surrogate
}

TEST(JsonMessage, writesABigIntegerIdDigitForDigitAtTheTopOnly) {
  const std::string digits = "123456789012345678901234567890";
  // The double here has lost digits. The second argument replaces only the top-level id, with the
  // digits as given, while the nested id stays a string, and keys still come out sorted.
  const json reply = {{"jsonrpc", "2.0"}, {"id", 1.2345678901234568e29}, {"result", {{"id", "inner"}}}};
  EXPECT_EQ(encodeReply(reply, digits), R"({"id":)" + digits + R"(,"jsonrpc":"2.0","result":{"id":"inner"}})");
}

}  // namespace
}  // namespace vorn
