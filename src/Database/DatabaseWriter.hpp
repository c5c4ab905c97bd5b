// The interface of a database that can be read and written: what a store and the migrator run on.
// Two kinds implement it: DatabaseQueue (one serial connection) and DatabasePool (WAL: a writer and readers).
#pragma once

#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

namespace vorn::db {

class Connection;

class DatabaseWriter {
 public:
  virtual ~DatabaseWriter() = default;

  // Runs `work` inside one deferred read transaction, in which writes fail with SQLite's error 8.
  template <class Work>
  auto read(Work&& work) -> std::invoke_result_t<Work, const Connection&> {
    return run<const Connection&>(&DatabaseWriter::readBlock, std::forward<Work>(work));
  }

  // Runs `work` inside one immediate write transaction, committed on return, rolled back on throw.
  template <class Work>
  auto write(Work&& work) -> std::invoke_result_t<Work, Connection&> {
    return run<Connection&>(&DatabaseWriter::writeBlock, std::forward<Work>(work));
  }

  // Runs `work` with sole use of the writing connection and no transaction, with no read of this writer
  // running meanwhile, as migrations need.
  //
  // Every block rolls back a transaction that its work leaves open, by return or by throw.
  template <class Work>
  auto exclusive(Work&& work) -> std::invoke_result_t<Work, Connection&> {
    return run<Connection&>(&DatabaseWriter::exclusiveBlock, std::forward<Work>(work));
  }

 protected:
  virtual void readBlock(const std::function<void(const Connection&)>& work) = 0;
  virtual void writeBlock(const std::function<void(Connection&)>& work) = 0;
  virtual void exclusiveBlock(const std::function<void(Connection&)>& work) = 0;

 private:
  template <class Arg, class Block, class Work>
  auto run(Block block, Work&& work) {
    using Result = std::invoke_result_t<Work, Arg>;
    if constexpr (std::is_void_v<Result>) {
      (this->*block)([&](Arg connection) { work(connection); });
    } else {
      std::optional<Result> result;
      (this->*block)([&](Arg connection) { result.emplace(work(connection)); });
      return std::move(*result);
    }
  }
};

}  // namespace vorn::db
