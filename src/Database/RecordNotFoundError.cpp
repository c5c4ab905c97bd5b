// The description of a missing record names the table and the key it was looked up by.
#include "Database/RecordNotFoundError.hpp"

namespace vorn::db {

RecordNotFoundError::RecordNotFoundError(std::string_view table, std::string_view keyColumn, const Value& key)
    : std::runtime_error("Key not found in table " + std::string(table) + ": [" + std::string(keyColumn) + ":" +
                         key.description() + "]"),
      table_(table) {}

}  // namespace vorn::db
