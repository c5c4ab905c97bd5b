// Tests of opening a store: the owner-only data directory, the pool on its file, in memory, and on a given writer.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "Database/Connection.hpp"
#include "Database/DatabaseError.hpp"
#include "Database/DatabaseQueue.hpp"
#include "Fixtures.hpp"
#include "TestSupport.hpp"
#include "VornStore/Store.hpp"
#include "VornStore/VornPaths.hpp"

namespace vorn {
namespace {

namespace fs = std::filesystem;
using Texts = std::vector<std::string>;
using testing::TemporaryDirectory;

// Sets the process's file creation mask for one test.
class CreationMask {
 public:
  explicit CreationMask(mode_t mask) : previous_(::umask(mask)) {}
  ~CreationMask() { ::umask(previous_); }
  CreationMask(const CreationMask&) = delete;
  CreationMask& operator=(const CreationMask&) = delete;

 private:
  mode_t previous_;
};

fs::perms permissionsOf(const fs::path& path) { return fs::status(path).permissions() & fs::perms::mask; }

Texts namesIn(const fs::path& folder) {
  Texts names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

Texts texts(db::DatabaseWriter& writer, const std::string& sql) {
  return writer.read([&](const db::Connection& connection) {
    Texts out;
    connection.forEachRow(sql, {}, [&](const db::Row& row) {
      std::string line;
      for (int i = 0; i < row.columnCount(); ++i) line += std::string(i > 0 ? "|" : "") + std::string(row.rawText(i));
      out.push_back(line);
    });
    return out;
  });
}

Texts identifiersOf(const Store& store) {
  return texts(store.db(), "SELECT identifier FROM jask_migrations ORDER BY rowid");
}

// Everything the store keeps in the file: the schema, the migrations applied and the meetings.
Texts contentsOf(const Store& store) {
  Texts contents = texts(store.db(), "SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY name");
  for (const std::string& identifier : identifiersOf(store)) contents.push_back(identifier);
  for (const std::string& meeting : texts(store.db(), "SELECT * FROM meeting ORDER BY rowid"))
    contents.push_back(meeting);
  return contents;
}

void addMeeting(const Store& store, const std::string& id) {
  store.db().write([&](db::Connection& connection) {
    testing::insertMeeting(connection, testing::makeMeeting(id, "Planning", "2026-11-13 13:05:00.000"));
  });
}

TEST(StoreOpen, createsAMissingBaseAndParentOwnerOnlyUnderAnyMask) {
  for (const mode_t mask : {022, 077, 0277, 0}) {
    SCOPED_TRACE(mask);
    const TemporaryDirectory directory;
    const fs::perms before = permissionsOf(directory.path());
    const fs::path base = directory / "parent" / "vorn";
    const CreationMask creationMask(mask);
    const Store store{VornPaths(base)};
    EXPECT_EQ(permissionsOf(directory / "parent"), fs::perms::owner_all);
    EXPECT_EQ(permissionsOf(base), fs::perms::owner_all);
    EXPECT_EQ(permissionsOf(directory.path()), before);
    EXPECT_EQ(identifiersOf(store), Store::migrator().identifiers());
    // The log is there right after opening, before the first write, for readers in other processes.
    ASSERT_TRUE(fs::exists(base / "vorn.sqlite-wal"));
    EXPECT_GT(fs::file_size(base / "vorn.sqlite-wal"), 0U);
  }
}

TEST(StoreOpen, makesAnExistingBaseOwnerOnlyAndLeavesItsContentsAlone) {
  const CreationMask creationMask(022);
  const TemporaryDirectory directory;
  const fs::path base = directory / "vorn";
  fs::create_directories(base / "models");
  fs::permissions(base, fs::perms(0755));
  testing::writeFile(base / "models" / "small.bin", "weights");
  testing::writeFile(base / "notes.txt", "keep me");
  {
    const Store store{VornPaths(base)};
    EXPECT_EQ(permissionsOf(base), fs::perms::owner_all);
  }
  EXPECT_EQ(permissionsOf(base / "models"), fs::perms(0755));
  EXPECT_EQ(permissionsOf(base / "notes.txt"), fs::perms(0644));
  EXPECT_EQ(testing::readFile(base / "models" / "small.bin"), "weights");
  EXPECT_EQ(testing::readFile(base / "notes.txt"), "keep me");
  EXPECT_EQ(namesIn(base), (Texts{"models", "notes.txt", "vorn.sqlite"}));
}

TEST(StoreOpen, aFileInTheWayFailsWithTheFileSystemsErrorAndCreatesNothing) {
  const CreationMask creationMask(022);
  struct Case {
    const char* name;
    std::string base;
    std::errc code;
  };
  const Case cases[] = {
      {"the base is a file", "plain", std::errc::file_exists},
      {"a parent is a file", "plain/vorn", std::errc::not_a_directory},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TemporaryDirectory directory;
    testing::writeFile(directory / "plain", "a file, not a folder");
    const fs::path base = directory / c.base;
    try {
      const Store store{VornPaths(base)};
      ADD_FAILURE() << "expected a file system error";
    } catch (const fs::filesystem_error& error) {
      EXPECT_EQ(error.code(), std::make_error_code(c.code));
      EXPECT_EQ(error.path1(), base);
    }
    EXPECT_EQ(namesIn(directory.path()), Texts{"plain"});
    EXPECT_EQ(testing::readFile(directory / "plain"), "a file, not a folder");
    EXPECT_EQ(permissionsOf(directory / "plain"), fs::perms(0644));
  }
}

TEST(StoreOpen, aDatabaseFileThatHoldsTextFailsWithError26) {
  const TemporaryDirectory directory;
  fs::create_directory(directory / "vorn");
  const std::string text(4096, 'x');
  testing::writeFile(directory / "vorn" / "vorn.sqlite", text);
  EXPECT_THROW_MSG(Store{VornPaths(directory / "vorn")}, db::DatabaseError,
                   "SQLite error 26: file is not a database - while executing `SELECT * FROM sqlite_master LIMIT 1`");
  EXPECT_EQ(testing::readFile(directory / "vorn" / "vorn.sqlite"), text);
}

TEST(StoreOpen, aFailingMigrationReleasesTheFile) {
  const TemporaryDirectory directory;
  fs::create_directory(directory / "vorn");
  const std::string path = (directory / "vorn" / "vorn.sqlite").string();
  db::Connection::openReadWrite(path).execute("CREATE TABLE \"meeting\" (id)");
  EXPECT_THROW_MSG(
      Store{VornPaths(directory / "vorn")}, db::DatabaseError,
      "SQLite error 1: table \"meeting\" already exists - while executing `CREATE TABLE \"meeting\" (\"id\" TEXT "
      "PRIMARY KEY NOT NULL, \"title\" TEXT NOT NULL DEFAULT '', \"createdAt\" DATETIME NOT NULL, \"endedAt\" "
      "DATETIME, \"status\" TEXT NOT NULL, \"userNotes\" TEXT NOT NULL DEFAULT '', \"enhancedNotes\" TEXT, "
      "\"errorMessage\" TEXT); CREATE INDEX \"meeting_on_createdAt\" ON \"meeting\"(\"createdAt\")`");
  // No store and no connection is left: another writer takes the write lock at once.
  db::Connection other = db::Connection::openReadWrite(path);
  other.execute("BEGIN IMMEDIATE TRANSACTION");
  EXPECT_EQ(other.fetchInteger("SELECT count(*) FROM jask_migrations"), 0);
  other.execute("ROLLBACK TRANSACTION");
}

TEST(StoreOpen, openingTwiceAppliesNoMigrationAndKeepsEverything) {
  const TemporaryDirectory directory;
  const VornPaths paths(directory / "vorn");
  Texts first;
  {
    const Store store(paths);
    addMeeting(store, "m-1");
    first = contentsOf(store);
  }
  const Store again(paths);
  EXPECT_EQ(contentsOf(again), first);
  EXPECT_EQ(identifiersOf(again), Store::migrator().identifiers());
}

TEST(StoreOpen, inMemoryStoresSeeNothingOfEachOther) {
  const Store first = Store::inMemory();
  const Store second = Store::inMemory();
  addMeeting(first, "m-1");
  EXPECT_EQ(texts(first.db(), "SELECT id FROM meeting"), Texts{"m-1"});
  EXPECT_EQ(texts(second.db(), "SELECT id FROM meeting"), Texts{});
  EXPECT_EQ(identifiersOf(second), Store::migrator().identifiers());
}

TEST(StoreOpen, aWriterThatHoldsEveryMigrationIsLeftByteForByte) {
  const TemporaryDirectory directory;
  const fs::path path = directory / "vorn.sqlite";
  testing::createDatabaseFile(path);
  const std::string bytes = testing::readFile(path);
  const auto writer = std::make_shared<db::DatabaseQueue>(db::Connection::openReadWrite(path.string()));
  { const Store store(writer); }
  EXPECT_EQ(testing::readFile(path), bytes);
  // The caller still holds the writer after the store has gone.
  writer->write([](db::Connection& connection) { connection.execute("DELETE FROM meeting"); });
}

}  // namespace
}  // namespace vorn
