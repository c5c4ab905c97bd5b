// Bringing a store into being: on a writer, in memory, or on the data directory.
#include "VornStore/Store.hpp"

#include <stdexcept>

#include "Database/DatabaseQueue.hpp"
#include "VornStore/Schema.hpp"
#include "VornStore/VornPaths.hpp"

namespace vorn {

Store::Store(std::shared_ptr<db::DatabaseWriter> writer) : db_(std::move(writer)) {
  if (!db_) throw std::invalid_argument("a store needs a database writer");
  migrator().migrate(*db_);
}

Store Store::inMemory() { return Store(std::make_shared<db::DatabaseQueue>(db::DatabaseQueue::inMemory())); }

db::Migrator Store::migrator() { return schemaMigrator(); }

void Store::registerDictationMigrations(db::Migrator& migrator) { vorn::registerDictationMigrations(migrator); }

}  // namespace vorn
