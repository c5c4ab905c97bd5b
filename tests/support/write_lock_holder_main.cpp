// vorn-write-lock-holder <path>: holds SQLite's write lock on a file from a second process.
// Each input line takes the lock (an immediate transaction) and is answered "locked", or with the
// error's text; the lock is let go when the input ends.
#include <cstdio>
#include <exception>
#include <iostream>
#include <string>

#include "Database/Connection.hpp"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  try {
    vorn::db::Connection connection = vorn::db::Connection::openReadWrite(argv[1]);
    std::string line;
    while (std::getline(std::cin, line)) {
      try {
        connection.execute("BEGIN IMMEDIATE TRANSACTION");
        std::cout << "locked" << std::endl;
      } catch (const std::exception& error) {
        std::cout << error.what() << std::endl;
      }
    }
  } catch (const std::exception& error) {
    std::cout << error.what() << std::endl;
    return 1;
  }
  return 0;
}
