// vorn-sqlite-memory-probe [--host-initialises]: opens a connection through the data-access layer, does
// a little work on it and prints how many bytes SQLite's memory statistics count as in use. With the
// flag, SQLite is initialised first, as a host program that uses SQLite itself would have done.
#include <sqlite3.h>

#include <exception>
#include <iostream>
#include <string_view>

#include "Database/Connection.hpp"

int main(int argc, char** argv) {
  const bool hostInitialises = argc == 2 && std::string_view(argv[1]) == "--host-initialises";
  if (argc > 2 || (argc == 2 && !hostInitialises)) return 2;
  try {
    if (hostInitialises && sqlite3_initialize() != SQLITE_OK) return 3;
    vorn::db::Connection connection = vorn::db::Connection::openInMemory();
    connection.execute("CREATE TABLE t (x); INSERT INTO t VALUES (randomblob(1000))");
    std::cout << sqlite3_memory_used() << std::endl;
  } catch (const std::exception& error) {
    std::cout << error.what() << std::endl;
    return 1;
  }
  return 0;
}
