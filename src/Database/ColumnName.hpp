// Column-name folding for lookups that ignore case.
#pragma once

#include <string>
#include <string_view>

namespace vorn::db::detail {

// Lower-cases a column name the Unicode way (root locale).
std::string foldedColumnName(std::string_view name);

}  // namespace vorn::db::detail
