// Every pairing of read, write and exclusive blocks nested on one thread must be refused, not deadlock.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "Database/Connection.hpp"
#include "Database/DatabaseWriter.hpp"
#include "TestSupport.hpp"

namespace vorn::db {

// Nests each kind of block in each other on `writer`, whose empty table `table` takes one column;
// afterwards the outer write must have been rolled back and the writer be free again.
inline void expectNestedBlocksRefused(DatabaseWriter& writer, const std::string& table) {
  using Block = std::function<void(const std::function<void()>&)>;
  struct Kind {
    const char* name;
    Block run;
  };
  const std::string insert = "INSERT INTO " + table + " VALUES (1)";
  const std::string count = "SELECT count(*) FROM " + table;
  const Kind kinds[] = {
      {"read", [&](const std::function<void()>& inner) { writer.read([&](const Connection&) { inner(); }); }},
      {"write",
       [&](const std::function<void()>& inner) {
         writer.write([&](Connection& connection) {
           connection.execute(insert);
           inner();
         });
       }},
      {"exclusive", [&](const std::function<void()>& inner) { writer.exclusive([&](Connection&) { inner(); }); }},
  };
  const auto rows = [&] { return writer.read([&](const Connection& c) { return c.fetchInteger(count); }); };
  for (const Kind& outer : kinds) {
    for (const Kind& inner : kinds) {
      SCOPED_TRACE(std::string(inner.name) + " inside " + outer.name);
      EXPECT_THROW_MSG(outer.run([&] { inner.run([] {}); }), std::logic_error,
                       "a database block cannot start inside another block of the same writer on the same thread");
      EXPECT_EQ(rows(), 0);
    }
  }
  writer.write([&](Connection& connection) { connection.execute(insert); });
  EXPECT_EQ(rows(), 1);
}

}  // namespace vorn::db
