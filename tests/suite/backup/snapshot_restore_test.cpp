// Snapshots of a database in use and restores into a live database.

#include "suite/backup/snapshot_restore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "platform/sqlite.h"
#include "suite/backup/messages.h"
#include "support/temp_dir.h"

namespace kodiva {
namespace {

using testing::TempDir;

// Reads column 0 of the first row. Step's result is not looked at, so pass only queries that yield
// a row, as COUNT(*) does even on an empty table.
std::int64_t Scalar(sql::Connection& db, const std::string& sqlText) {
  sql::Statement statement(db, sqlText);
  statement.Step();
  return statement.Int(0);
}

std::string ScalarText(sql::Connection& db, const std::string& sqlText) {
  sql::Statement statement(db, sqlText);
  statement.Step();
  return statement.Text(0);
}

class SnapshotRestoreTest : public ::testing::Test {
 protected:
  SnapshotRestoreTest() : live(dir / "live.sqlite3") {
    // In WAL mode a reader and a writer can work at once, and fresh commits may sit in the side
    // file, so a copy of the main file alone could miss them.
    live.Exec("PRAGMA journal_mode=WAL;");
    // AUTOINCREMENT makes SQLite keep the highest id given out in sqlite_sequence, which the
    // restore tests depend on. No backup image in these tests carries the table extra.
    live.Exec("CREATE TABLE notes(id INTEGER PRIMARY KEY AUTOINCREMENT, body TEXT);"
              "CREATE TABLE extra(v TEXT); INSERT INTO extra VALUES ('kept');");
    // These get ids 1 to 5, so the counter stands at 5. The odd count matters to the snapshot
    // test, whose writer adds rows in pairs.
    for (int i = 0; i < 5; ++i) live.Exec("INSERT INTO notes(body) VALUES ('live');");
  }

  // A database file made elsewhere, as a backup would carry it.
  std::string BackupImage(const std::string& schemaAndRows) {
    std::string path = dir / ("image" + std::to_string(images++) + ".sqlite3");
    {
      // The block closes this connection before the file is read, so the bytes are those of a
      // finished database.
      sql::Connection image(path);
      image.Exec(schemaAndRows);
    }
    return *ReadFileBytes(path);
  }

  // Declared before scratch and live, which are built from its path, and so destroyed after the
  // connection has closed.
  TempDir dir;
  std::string scratch = dir / "updates";
  sql::Connection live;
  int images = 0;
};

TEST_F(SnapshotRestoreTest, SnapshotWhileWritingIsConsistent) {
  std::atomic<bool> stop{false};
  std::thread writer([&] {
    sql::Connection other(dir / "live.sqlite3");
    // Waits up to 4 seconds for a lock instead of failing at once when another connection holds
    // it.
    other.Exec("PRAGMA busy_timeout=4000;");
    while (!stop) other.Exec("BEGIN; INSERT INTO notes(body) VALUES ('a'); INSERT INTO notes(body) VALUES ('b'); COMMIT;");
  });
  for (int round = 0; round < 5; ++round) {
    std::optional<std::string> bytes = SnapshotDatabase(dir / "live.sqlite3", scratch);
    ASSERT_TRUE(bytes);
    std::string copy = dir / "copy.sqlite3";
    ASSERT_TRUE(WriteFileAtomic(copy, *bytes).ok);
    sql::Connection opened(copy);
    EXPECT_EQ(ScalarText(opened, "PRAGMA integrity_check;"), "ok");
    EXPECT_EQ(Scalar(opened, "SELECT COUNT(*) FROM notes;") % 2, 1);  // 5 + pairs: never half a transaction
  }
  // The thread reads stop by reference and must be joined before either goes out of scope:
  // destroying a joinable std::thread ends the process.
  stop = true;
  writer.join();
  EXPECT_TRUE(std::filesystem::is_empty(scratch));  // scratch files go on every path
  EXPECT_FALSE(SnapshotDatabase(dir / "missing.sqlite3", scratch));
}

TEST_F(SnapshotRestoreTest, RestoreReplacesTablesKeepsExtrasAndLeavesASafetyCopy) {
  std::string image = BackupImage(
      "CREATE TABLE notes(id INTEGER PRIMARY KEY AUTOINCREMENT, body TEXT);"
      "INSERT INTO notes(id, body) VALUES (40, 'restored'), (41, 'restored');");
  // live stays open across the restore and reads the new rows afterwards, so they must arrive in
  // the database it holds; a file swapped in underneath could leave it on the old one.
  FileWriteResult result = RestoreDatabaseFile(dir / "live.sqlite3", scratch, image);
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(Scalar(live, "SELECT COUNT(*) FROM notes WHERE body = 'restored';"), 2);
  EXPECT_EQ(Scalar(live, "SELECT COUNT(*) FROM notes;"), 2);
  EXPECT_EQ(ScalarText(live, "SELECT v FROM extra;"), "kept");
  live.Exec("INSERT INTO notes(body) VALUES ('next');");
  EXPECT_EQ(Scalar(live, "SELECT MAX(id) FROM notes;"), 42);  // the backup's counter
  sql::Connection safety(dir / "live.sqlite3.pre_restore.bak");
  EXPECT_EQ(Scalar(safety, "SELECT COUNT(*) FROM notes WHERE body = 'live';"), 5);
  EXPECT_TRUE(std::filesystem::is_empty(scratch));
}

TEST_F(SnapshotRestoreTest, BackupWithoutSequenceTableLeavesTheCountersAlone) {
  // Without AUTOINCREMENT the image has no sqlite_sequence. One row with id 1 is restored, yet the
  // next insert gets 6, because live's counter still stands at 5; from the rows alone it would be
  // 2.
  std::string image = BackupImage("CREATE TABLE notes(id INTEGER PRIMARY KEY, body TEXT);"
                                  "INSERT INTO notes VALUES (1, 'restored');");
  ASSERT_TRUE(RestoreDatabaseFile(dir / "live.sqlite3", scratch, image).ok);
  live.Exec("INSERT INTO notes(body) VALUES ('next');");
  EXPECT_EQ(Scalar(live, "SELECT MAX(id) FROM notes;"), 6);
}

TEST_F(SnapshotRestoreTest, FailedCopyReportsAndLeavesTheLiveFileAlone) {
  // The backup has a table this database lacks: the copy rolls back and nothing is replaced.
  std::string image = BackupImage("CREATE TABLE notes(id INTEGER PRIMARY KEY AUTOINCREMENT, body TEXT);"
                                  "INSERT INTO notes(body) VALUES ('restored');"
                                  "CREATE TABLE unknown(x); INSERT INTO unknown VALUES (1);");
  FileWriteResult result = RestoreDatabaseFile(dir / "live.sqlite3", scratch, image);
  EXPECT_FALSE(result.ok);
  EXPECT_NE(result.error.find("unknown"), std::string::npos) << result.error;
  // The image's notes table would fit this database by itself, so finding all five live rows shows
  // that one failing table holds back the others too.
  EXPECT_EQ(Scalar(live, "SELECT COUNT(*) FROM notes WHERE body = 'live';"), 5);
  EXPECT_EQ(ScalarText(live, "PRAGMA integrity_check;"), "ok");

  // Pages that only look like a database: reported, live file untouched.
  std::string garbage = "SQLite format 3" + std::string(4096, '\x7f');
  result = RestoreDatabaseFile(dir / "live.sqlite3", scratch, garbage);
  EXPECT_FALSE(result.ok);
  EXPECT_FALSE(result.error.empty());
  EXPECT_EQ(Scalar(live, "SELECT COUNT(*) FROM notes;"), 5);
  EXPECT_TRUE(std::filesystem::is_empty(scratch));
}

TEST_F(SnapshotRestoreTest, RefusesImagesThatAreNoDatabase) {
  // SQLite's header takes 100 bytes: 99 cannot hold one and count as incomplete, while 200 are
  // long enough but no database, hence the other message.
  EXPECT_EQ(RestoreDatabaseFile(dir / "live.sqlite3", scratch, std::string(99, 'x')).error, backup_msg::kCopyIncomplete);
  EXPECT_EQ(RestoreDatabaseFile(dir / "live.sqlite3", scratch, std::string(200, 'x')).error,
            backup_msg::kCopyNotOpenable);
  // A database that does not exist yet is written as it comes.
  std::string image = BackupImage("CREATE TABLE t(x); INSERT INTO t VALUES (7);");
  ASSERT_TRUE(RestoreDatabaseFile(dir / "new/fresh.sqlite3", scratch, image).ok);
  sql::Connection fresh(dir / "new/fresh.sqlite3");
  EXPECT_EQ(Scalar(fresh, "SELECT x FROM t;"), 7);
}

TEST(BackupFileIoTest, WritesReplaceWholeAndReportFolderFailures) {
  TempDir dir;
  ASSERT_TRUE(WriteFileAtomic(dir / "a/b/c.bin", "first").ok);
  ASSERT_TRUE(WriteFileAtomic(dir / "a/b/c.bin", "second").ok);
  EXPECT_EQ(ReadFileBytes(dir / "a/b/c.bin"), "second");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path() / "a/b"), {}), 1);  // no temporary left
  WriteFileAtomic(dir / "blocker", "a file where a folder should be");
  // A file stands where a folder is needed, so blocker/inner cannot be created. Only the start of
  // the message is compared, which leaves room for details after it.
  FileWriteResult blocked = WriteFileAtomic(dir / "blocker/inner/x.bin", "x");
  EXPECT_FALSE(blocked.ok);
  EXPECT_TRUE(blocked.error.starts_with(backup_msg::kCouldNotCreateDirectory)) << blocked.error;
  EXPECT_FALSE(ReadFileBytes(dir / "missing"));
  EXPECT_FALSE(ReadFileBytes(dir.Path().string()));
}

}  // namespace
}  // namespace kodiva
