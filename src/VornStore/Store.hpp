// The read-write side of the meeting database. So far: its schema migrations.
#pragma once

#include "Database/Migrator.hpp"

namespace vorn {

class Store {
 public:
  // A new migrator holding the eight schema migrations in order.
  static db::Migrator migrator();
  // Registers the two dictation migrations on a migrator being built.
  static void registerDictationMigrations(db::Migrator& migrator);
};

}  // namespace vorn
