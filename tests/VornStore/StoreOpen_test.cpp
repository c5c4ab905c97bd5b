// Tests of opening a store: the owner-only data directory, the pool on its file, in memory, and on a given writer.
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <exception>
#include <filesystem>
#include <functional>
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
  // Installs the new mask and keeps the one umask returns, so the destructor restores it when the
  // test's scope ends. Copying is deleted so that the old mask is restored just once.
  explicit CreationMask(mode_t mask) : previous_(::umask(mask)) {}
  ~CreationMask() { ::umask(previous_); }
  CreationMask(const CreationMask&) = delete;
  CreationMask& operator=(const CreationMask&) = delete;

 private:
  // The mask that was in force before this object was built.
  mode_t previous_;
};

// Keeps only the permission bits, so a comparison ignores the file type and anything else that
// status reports.
fs::perms permissionsOf(const fs::path& path) { return fs::status(path).permissions() & fs::perms::mask; }

// Sorted because directory_iterator gives its entries in no fixed order.
Texts namesIn(const fs::path& folder) {
  Texts names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Runs the query through the writer's read. Each row becomes one text: the raw text of its columns
// joined by "|". A query with no rows gives an empty list.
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

// The migration identifiers in the order they were recorded, for comparing with
// Store::migrator().identifiers().
Texts identifiersOf(const Store& store) {
  return texts(store.db(), "SELECT identifier FROM jask_migrations ORDER BY rowid");
}

// Everything the store keeps in the file: the schema, the migrations applied and the meetings.
Texts contentsOf(const Store& store) {
  // Ordering by name and by rowid makes two readings of an unchanged file compare equal.
  Texts contents = texts(store.db(), "SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY name");
  for (const std::string& identifier : identifiersOf(store)) contents.push_back(identifier);
  for (const std::string& meeting : texts(store.db(), "SELECT * FROM meeting ORDER BY rowid"))
    contents.push_back(meeting);
  return contents;
}

// Everything SQLite keeps of the schema, with the migrations recorded, read straight from a file.
Texts schemaOf(const fs::path& file) {
  // Opens the file read-only on a queue of its own, so it sees what other processes wrote without
  // opening a store.
  db::DatabaseQueue queue(db::Connection::openReadOnly(file.string()));
  Texts schema = texts(queue, "SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY name");
  for (const std::string& identifier : texts(queue, "SELECT identifier FROM jask_migrations ORDER BY rowid"))
    schema.push_back(identifier);
  return schema;
}

// Opens a store on `base` in `processes` forked children at the same moment and gives the error text of
// every opening that failed. No connection is open in this process while it forks, and a child only
// opens its store, reports and leaves with _exit.
Texts openTogether(const fs::path& base, int processes) {
  // gate holds every child back until the parent closes its write end. report carries each child's
  // error line back to the parent.
  int gate[2];
  int report[2];
  if (::pipe(gate) != 0 || ::pipe(report) != 0) throw std::runtime_error("pipe failed");
  std::vector<pid_t> children;
  for (int i = 0; i < processes; ++i) {
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
      ::close(gate[1]);
      ::close(report[0]);
      // Every child starts when the parent closes the gate.
      char byte = 0;
      // read returns 0, end of file, once every write end of gate is closed, and the parent closes
      // its own only after forking every child. The loop repeats only while read fails.
      while (::read(gate[0], &byte, 1) < 0) {
      }
      // The exit code is 0 when the store opened, and 1 when opening threw after the error text
      // was written to report as one line.
      int status = 0;
      try {
        // The store is destroyed at the end of the try block; only whether building it throws
        // matters.
        const Store store{VornPaths(base)};
      } catch (const std::exception& error) {
        const std::string line = std::string(error.what()) + "\n";
        (void)!::write(report[1], line.data(), line.size());
        status = 1;
      }
      ::_exit(status);
    }
    children.push_back(pid);
  }
  ::close(gate[0]);
  ::close(gate[1]);
  ::close(report[1]);

  // The parent has closed its write end of report, so a read returns 0 only after every child has
  // exited.
  std::string reported;
  // The parent reads reports for at most 60 seconds, polling once a second. If the deadline passes
  // or poll fails, it kills every child and adds "children did not finish" as one more failure.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (;;) {
    pollfd readable{report[0], POLLIN, 0};
    if (std::chrono::steady_clock::now() > deadline || ::poll(&readable, 1, 1000) < 0) {
      for (const pid_t child : children) ::kill(child, SIGKILL);
      reported += "children did not finish\n";
      break;
    }
    char buffer[4096];
    // When poll saw nothing, got is -1 and the loop polls again. A read of 0 means all write ends
    // are closed and every report has arrived.
    const ssize_t got = readable.revents != 0 ? ::read(report[0], buffer, sizeof buffer) : -1;
    if (got == 0) break;
    if (got > 0) reported.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(report[0]);
  Texts failures;
  // Each line of the collected text becomes one failure; every report ends with a line break.
  for (std::size_t start = 0; start < reported.size();) {
    const std::size_t end = reported.find('\n', start);
    failures.push_back(reported.substr(start, end - start));
    start = end + 1;
  }
  // Every child is reaped. One that did not exit normally, whether killed at the deadline or
  // crashed, adds a failure naming its signal.
  for (const pid_t child : children) {
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status)) failures.push_back("a child ended by signal " + std::to_string(WTERMSIG(status)));
  }
  return failures;
}

// Writes one meeting with the given id through the store's writer, so the tests have a row to
// compare or to look for.
void addMeeting(const Store& store, const std::string& id) {
  store.db().write([&](db::Connection& connection) {
    testing::insertMeeting(connection, testing::makeMeeting(id, "Planning", "2026-11-13 13:05:00.000"));
  });
}

// Under every mask the store creates the missing parent and base as owner-only 0700. That holds
// even for 0, which would leave them open to all, and for 0277, which would take the owner's write
// bit. The permissions of the enclosing temporary directory stay as they were, and every migration
// is recorded.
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

// Opening tightens an existing 0755 base to 0700 but leaves alone the permissions and bytes of
// what the base already held. Once the store has closed, the only new entry is vorn.sqlite; the
// log file seen while open is gone.
TEST(StoreOpen, makesAnExistingBaseOwnerOnlyAndLeavesItsContentsAlone) {
  // Mask 022 gives the test's own folder and files 0755 and 0644, the values checked again after
  // the store has closed.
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

// A regular file at the base, or at a parent of it, makes opening throw a filesystem_error with
// code file_exists or not_a_directory and the base as path1. Afterwards the temporary directory
// holds only that file, with its text and 0644 permissions unchanged.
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

// A file of 4096 'x' bytes is rejected with SQLite error 26 on the first read of sqlite_master,
// and the file is left exactly as written.
TEST(StoreOpen, aDatabaseFileThatHoldsTextFailsWithError26) {
  const TemporaryDirectory directory;
  fs::create_directory(directory / "vorn");
  const std::string text(4096, 'x');
  testing::writeFile(directory / "vorn" / "vorn.sqlite", text);
  EXPECT_THROW_MSG(Store{VornPaths(directory / "vorn")}, db::DatabaseError,
                   "SQLite error 26: file is not a database - while executing `SELECT * FROM sqlite_master LIMIT 1`");
  EXPECT_EQ(testing::readFile(directory / "vorn" / "vorn.sqlite"), text);
}

// A meeting table created before any migration makes the first migration's CREATE TABLE fail. The
// message quotes that migration's whole SQL.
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
  // The migrations table exists but holds no row, so no migration was recorded by the failed
  // opening.
  EXPECT_EQ(other.fetchInteger("SELECT count(*) FROM jask_migrations"), 0);
  other.execute("ROLLBACK TRANSACTION");
}

// The second opening finds every migration recorded. Schema, migrations and meeting m-1 read back
// exactly as the first store left them.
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

// An app and its helper, or two windows, that start together: every opening succeeds and each migration
// is applied and recorded once, on a new file and on one that exists without its log.
TEST(StoreOpen, processesThatOpenOneDirectoryAtOnceAllOpenAndMigrateOnce) {
  // The schema and migrations of a file opened by one process alone; each concurrent round must
  // end with the same.
  Texts expected;
  {
    const TemporaryDirectory directory;
    { const Store reference{VornPaths(directory / "vorn")}; }
    expected = schemaOf(directory / "vorn" / "vorn.sqlite");
  }
  struct Case {
    const char* name;
    int rounds;
    bool fileExists;
  };
  // Five processes a round, with ten rounds on a new directory and three on an existing file,
  // because the order in which openings meet changes between runs.
  constexpr int processes = 5;
  const Case cases[] = {{"a new directory", 10, false}, {"an existing file", 3, true}};
  for (const Case& c : cases) {
    for (int round = 0; round < c.rounds; ++round) {
      SCOPED_TRACE(std::string(c.name) + ", round " + std::to_string(round));
      const TemporaryDirectory directory;
      const VornPaths paths(directory / "vorn");
      // The file is migrated and closed here first, so the children race on a file that already
      // exists.
      if (c.fileExists) {
        const Store store(paths);
      }
      // No child may report an error, and the file must match the single-process reference. A
      // migration recorded twice would add an identifier line and break the match.
      EXPECT_EQ(openTogether(paths.base, processes), Texts{});
      EXPECT_EQ(schemaOf(paths.database()), expected);
    }
  }
}

// Each in-memory store has its own migrated database: a meeting added to the first never shows in
// the second.
TEST(StoreOpen, inMemoryStoresSeeNothingOfEachOther) {
  const Store first = Store::inMemory();
  const Store second = Store::inMemory();
  addMeeting(first, "m-1");
  EXPECT_EQ(texts(first.db(), "SELECT id FROM meeting"), Texts{"m-1"});
  EXPECT_EQ(texts(second.db(), "SELECT id FROM meeting"), Texts{});
  EXPECT_EQ(identifiersOf(second), Store::migrator().identifiers());
}

// The file already holds every migration, so a store built on the caller's writer writes nothing,
// and the file's bytes are the same after the store has gone.
TEST(StoreOpen, aWriterThatHoldsEveryMigrationIsLeftByteForByte) {
  const TemporaryDirectory directory;
  const fs::path path = directory / "vorn.sqlite";
  testing::createDatabaseFile(path);
  const std::string bytes = testing::readFile(path);
  // make_shared leaves the caller its own handle, used again below once the store's scope has
  // ended.
  const auto writer = std::make_shared<db::DatabaseQueue>(db::Connection::openReadWrite(path.string()));
  { const Store store(writer); }
  EXPECT_EQ(testing::readFile(path), bytes);
  // The caller still holds the writer after the store has gone.
  writer->write([](db::Connection& connection) { connection.execute("DELETE FROM meeting"); });
}

}  // namespace
}  // namespace vorn
