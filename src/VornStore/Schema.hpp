// The database schema of the meeting store: its eight named migrations, in the order they are applied.
#pragma once

#include "Database/Migrator.hpp"

namespace vorn {

// A new migrator holding the eight schema migrations in order.
db::Migrator schemaMigrator();
// Registers the two dictation migrations on a migrator being built.
void registerDictationMigrations(db::Migrator& migrator);

}  // namespace vorn
