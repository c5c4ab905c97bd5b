// Writing a text as a JSON string: the one escaping rule of replies and stored lists of texts.
#pragma once

#include <string>
#include <string_view>

namespace vorn::text {

enum class Solidus { plain, escaped };

// Appends `utf8` between quotation marks, escaping the quotation mark, the reverse solidus and every
// control character (\b \f \n \r \t, else \u00xx), and the solidus when asked. The bytes are taken as
// they are: callers make sure the text is well-formed UTF-8.
void appendJsonString(std::string& out, std::string_view utf8, Solidus solidus = Solidus::plain);

}  // namespace vorn::text
