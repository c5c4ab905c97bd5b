// Bringing a store into being: on a writer, in memory, or on the data directory.
#include "VornStore/Store.hpp"

#include <filesystem>
#include <stdexcept>
#include <vector>

#include "Database/DatabasePool.hpp"
#include "Database/DatabaseQueue.hpp"
#include "VornStore/Schema.hpp"
#include "VornStore/VornPaths.hpp"

namespace vorn {

namespace {

namespace fs = std::filesystem;

// Creates `directory` and its missing parents, each made owner-only before anything goes into it,
// then makes `directory` owner-only again, whatever it was before and whatever the creation mask.
// Throws std::filesystem::filesystem_error unchanged.
void createPrivateDirectory(const fs::path& directory) {
  std::vector<fs::path> missingParents;
  for (fs::path parent = directory.parent_path(); !parent.empty() && !fs::exists(parent);
       parent = parent.parent_path()) {
    missingParents.push_back(parent);
    if (parent == parent.parent_path()) break;
  }
  for (auto parent = missingParents.rbegin(); parent != missingParents.rend(); ++parent)
    if (fs::create_directory(*parent)) fs::permissions(*parent, fs::perms::owner_all, fs::perm_options::replace);
  // Called even when something exists there, so that a file in the way fails here.
  fs::create_directory(directory);
  fs::permissions(directory, fs::perms::owner_all, fs::perm_options::replace);
}

std::shared_ptr<db::DatabaseWriter> openPool(const VornPaths& paths) {
  createPrivateDirectory(paths.base);
  return std::make_shared<db::DatabasePool>(paths.database().string());
}

}  // namespace

Store::Store(const VornPaths& paths) : Store(openPool(paths)) {}

Store::Store(std::shared_ptr<db::DatabaseWriter> writer) : db_(std::move(writer)) {
  if (!db_) throw std::invalid_argument("a store needs a database writer");
  migrator().migrate(*db_);
}

Store Store::inMemory() { return Store(std::make_shared<db::DatabaseQueue>(db::DatabaseQueue::inMemory())); }

db::Migrator Store::migrator() { return schemaMigrator(); }

void Store::registerDictationMigrations(db::Migrator& migrator) { vorn::registerDictationMigrations(migrator); }

}  // namespace vorn
