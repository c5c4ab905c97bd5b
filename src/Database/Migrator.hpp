// Applies ordered, named schema migrations once each, recording them in `jask_migrations`.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace vorn::db {

class Connection;
class DatabaseWriter;

class Migrator {
 public:
  using Body = std::function<void(Connection&)>;

  // Registers a migration; identifiers must be unique.
  void registerMigration(std::string identifier, Body body);

  // Applies every registered migration the database lacks, in registration order.
  void migrate(DatabaseWriter& writer) const;
  // Applies the pending migrations up to and including `lastIdentifier`, which must be registered.
  void migrate(DatabaseWriter& writer, const std::string& lastIdentifier) const;

  // The registered identifiers, in order.
  std::vector<std::string> identifiers() const;

 private:
  struct Migration {
    std::string identifier;
    Body body;
  };
  void migratePrefix(DatabaseWriter& writer, std::size_t count) const;

  std::vector<Migration> migrations_;
};

}  // namespace vorn::db
