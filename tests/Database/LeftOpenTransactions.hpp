// Every kind of block that ends, by return or by throw, with a transaction of its own still open.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "Database/Connection.hpp"
#include "Database/DatabaseWriter.hpp"

namespace vorn::db {

// On `writer`, whose file lies at `path` and holds the empty one-column table `t`, each block leaves a
// transaction open; afterwards the writer is outside any transaction, its row is gone, the writer
// writes on, and another connection takes the file's write lock at once.
inline void expectLeftOpenTransactionsRolledBack(DatabaseWriter& writer, const std::string& path) {
  struct LeftOpen : std::runtime_error {
    using std::runtime_error::runtime_error;
  };
  const auto leaveOpen = [](Connection& connection) {
    connection.execute("BEGIN IMMEDIATE TRANSACTION");
    connection.execute("INSERT INTO t VALUES (1)");
  };
  struct Case {
    const char* name;
    std::function<void()> block;
  };
  const Case cases[] = {
      {"exclusive that returns", [&] { writer.exclusive(leaveOpen); }},
      {"exclusive that throws",
       [&] {
         writer.exclusive([&](Connection& connection) {
           leaveOpen(connection);
           throw LeftOpen("left open");
         });
       }},
      {"write that commits early and throws",
       [&] {
         writer.write([&](Connection& connection) {
           connection.execute("COMMIT TRANSACTION");
           leaveOpen(connection);
           throw LeftOpen("left open");
         });
       }},
      {"read that restarts its transaction and throws",
       [&] {
         writer.read([&](const Connection& connection) {
           connection.prepare("COMMIT TRANSACTION").step();
           connection.prepare("BEGIN DEFERRED TRANSACTION").step();
           connection.prepare("SELECT count(*) FROM t").step();
           throw LeftOpen("left open");
         });
       }},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.name);
    try {
      each.block();
    } catch (const LeftOpen&) {
    }
    writer.exclusive([](Connection& connection) { EXPECT_FALSE(connection.isInsideTransaction()); });
    EXPECT_EQ(writer.read([](const Connection& c) { return c.fetchInteger("SELECT count(*) FROM t"); }), 0);
    Connection other = Connection::openReadWrite(path);
    EXPECT_NO_THROW(other.execute("BEGIN IMMEDIATE TRANSACTION; ROLLBACK TRANSACTION"));
    EXPECT_NO_THROW(writer.write([](Connection& connection) { connection.execute("INSERT INTO t VALUES (2)"); }));
    writer.write([](Connection& connection) { connection.execute("DELETE FROM t"); });
  }
}

}  // namespace vorn::db
