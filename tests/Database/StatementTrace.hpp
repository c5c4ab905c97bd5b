// Records the text of every statement a connection starts, to show exactly what a block runs.
#pragma once

#include <sqlite3.h>

#include <string>
#include <vector>

#include "Database/Connection.hpp"

namespace vorn::db {

// From now on appends each statement that `connection` starts to `executed`, which must outlive the connection.
inline void traceStatements(const Connection& connection, std::vector<std::string>& executed) {
  sqlite3_trace_v2(
      connection.handle(), SQLITE_TRACE_STMT,
      [](unsigned, void* context, void* statement, void*) -> int {
        auto* texts = static_cast<std::vector<std::string>*>(context);
        texts->emplace_back(sqlite3_sql(static_cast<sqlite3_stmt*>(statement)));
        return 0;
      },
      &executed);
}

}  // namespace vorn::db
