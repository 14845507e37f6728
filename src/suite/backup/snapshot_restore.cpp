/*
 * Copies a database out through SQLite's online backup and loads a backup's tables back into the
 * live file. A snapshot lands in a scratch file, which is handed to the caller or read into memory
 * and deleted. A restore checks the image's size and header, then puts it straight in place when
 * no live database exists. Otherwise it keeps a safety copy, attaches the image as bkp_src and
 * runs one generated script. The safety copy has to come first, because the script deletes the
 * live rows.
 */
#include "suite/backup/snapshot_restore.h"

#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <utility>
#include <memory>
#include <sstream>
#include <thread>
#include <vector>

#include "common/text.h"
#include "suite/backup/messages.h"

namespace kodiva {

namespace {

// How long a connection waits on a locked database before SQLite reports it busy: 4 s for a
// snapshot's source, 5 s for the live database in a restore.
constexpr int kSnapshotBusyMs = 4000;
constexpr int kRestoreBusyMs = 5000;

struct CloseConnection {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using SqliteHandle = std::unique_ptr<sqlite3, CloseConnection>;

// Deletes the scratch file on every path.
struct ScratchFile {
  std::string path;
  ~ScratchFile() {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
  }
};

struct OpenResult {
  SqliteHandle db;
  bool ok = false;
};

OpenResult Open(const std::string& path, int flags) {
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
  // SQLite normally returns a handle even when opening fails, so it is owned before rc is judged:
  // it still has to be closed, and it carries the message that ErrorOf reads.
  return {SqliteHandle(db), rc == SQLITE_OK};
}

std::string ErrorOf(sqlite3* db) { return db ? sqlite3_errmsg(db) : "out of memory"; }

// Moves the snapshot to the safety copy's place, or copies it there across file systems.
void KeepAsSafetyCopy(const std::string& snapshot, const std::string& safetyCopy) {
  std::error_code ec;
  std::filesystem::rename(snapshot, safetyCopy, ec);
  // Unlike a rename, the copy leaves the snapshot behind; the caller's ScratchFile removes it. An
  // earlier safety copy is overwritten either way, so just the latest one is kept.
  if (ec) std::filesystem::copy_file(snapshot, safetyCopy, std::filesystem::copy_options::overwrite_existing, ec);
}

std::string Quoted(std::string_view text, char quote) {
  std::string out(1, quote);
  for (char c : text) {
    // A quote inside the text is doubled, as SQL requires: the table a"b becomes "a""b", and the
    // path it's becomes 'it''s'.
    if (c == quote) out += quote;
    out += c;
  }
  return out + quote;
}

struct BackupTables {
  std::vector<std::string> names;
  bool hasSequence = false;
};

// Nothing when the attached file cannot be read as a database.
std::optional<BackupTables> ListBackupTables(sqlite3* db) {
  BackupTables tables;
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT name FROM bkp_src.sqlite_master WHERE type='table';", -1, &raw, nullptr) != SQLITE_OK)
    return std::nullopt;
  // Finalized when this function returns, before the caller runs DETACH, which SQLite refuses
  // while a statement is still reading the attached database.
  std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> statement(raw, sqlite3_finalize);
  int rc = SQLITE_ROW;
  while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
    const unsigned char* text = sqlite3_column_text(raw, 0);
    std::string name = text ? reinterpret_cast<const char*>(text) : "";
    std::string lower = ToLower(name);
    // Names starting with sqlite_ are reserved for SQLite's own tables and are left out of the
    // copy. The AUTOINCREMENT counters in sqlite_sequence are the exception: without them, new
    // rows could be numbered from the wrong point.
    if (lower == "sqlite_sequence")
      tables.hasSequence = true;
    else if (!lower.starts_with("sqlite_"))
      tables.names.push_back(name);
  }
  // The loop also ends on an error; a partial list must not pass for a complete one, or tables
  // would be silently left unrestored.
  if (rc != SQLITE_DONE) return std::nullopt;
  return tables;
}

std::string TableCopyScript(const BackupTables& tables) {
  std::string script = "PRAGMA foreign_keys=OFF; BEGIN IMMEDIATE;";
  for (const std::string& name : tables.names) {
    // SELECT * matches columns by position. A table missing from the live database, or one with a
    // different column count, makes the script fail and the whole restore roll back. Live tables
    // that the backup lacks are not touched.
    std::string q = Quoted(name, '"');
    script += " DELETE FROM main." + q + "; INSERT INTO main." + q + " SELECT * FROM bkp_src." + q + ";";
  }
  // Comes after the table copies, since inserting into AUTOINCREMENT tables changes these counters
  // itself.
  if (tables.hasSequence)
    script += " DELETE FROM main.sqlite_sequence; INSERT INTO main.sqlite_sequence SELECT * FROM bkp_src.sqlite_sequence;";
  return script + " COMMIT; PRAGMA foreign_keys=ON;";
}

FileWriteResult CopyTablesFrom(const std::string& databasePath, const std::string& scratchPath) {
  // Without the CREATE flag, a missing file is an error here instead of a new empty database.
  auto [db, opened] = Open(databasePath, SQLITE_OPEN_READWRITE);
  if (!opened) return {false, ErrorOf(db.get())};
  sqlite3_busy_timeout(db.get(), kRestoreBusyMs);
  std::string attach = "ATTACH DATABASE " + Quoted(scratchPath, '\'') + " AS bkp_src;";
  if (sqlite3_exec(db.get(), attach.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) return {false, ErrorOf(db.get())};
  std::optional<BackupTables> tables = ListBackupTables(db.get());
  if (!tables) {
    std::string error = ErrorOf(db.get());
    sqlite3_exec(db.get(), "DETACH DATABASE bkp_src;", nullptr, nullptr, nullptr);
    return {false, error};
  }
  std::string script = TableCopyScript(*tables);
  char* message = nullptr;
  int rc = sqlite3_exec(db.get(), script.c_str(), nullptr, nullptr, &message);
  // Taken before the ROLLBACK below, which would replace the connection's last error. When exec
  // succeeds, the text is not used.
  std::string error = message ? message : ErrorOf(db.get());
  sqlite3_free(message);
  if (rc != SQLITE_OK) {
    // exec stops at the first failing statement, so the transaction can still be open; DETACH is
    // possible once it has been rolled back.
    sqlite3_exec(db.get(), "ROLLBACK; PRAGMA foreign_keys=ON; DETACH DATABASE bkp_src;", nullptr, nullptr, nullptr);
    return {false, error};
  }
  sqlite3_exec(db.get(), "DETACH DATABASE bkp_src;", nullptr, nullptr, nullptr);
  return {true, {}};
}

}  // namespace

std::string ScratchFilePath(const std::string& scratchFolder, const char* prefix) {
  std::ostringstream name;
  auto ticks = std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch()).count();
  // The thread id separates threads working at the same moment, and the ticks separate one
  // thread's successive files. Ticks come from the steady clock, so they are not a date.
  name << prefix << std::this_thread::get_id() << "_" << ticks << ".sqlite3";
  std::string folder = scratchFolder;
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder + name.str();
}

std::optional<std::string> SnapshotDatabaseToFile(const std::string& databasePath, const std::string& scratchFolder,
                                                  SnapshotUse use) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(databasePath, ec)) return std::nullopt;
  // A failure here is not checked, because it shows up when the destination cannot be opened.
  std::filesystem::create_directories(scratchFolder, ec);
  // Declared outside the block below, so both connections are closed before the file is deleted or
  // handed over.
  ScratchFile scratch{ScratchFilePath(scratchFolder, "snap_")};
  int step = SQLITE_ERROR;
  {
    auto [source, sourceOpened] = Open(databasePath, SQLITE_OPEN_READONLY);
    auto [destination, destinationOpened] = Open(scratch.path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    if (!sourceOpened || !destinationOpened) return std::nullopt;
    sqlite3_busy_timeout(source.get(), kSnapshotBusyMs);
    // A copy read once and deleted needs neither a journal nor a flush to disk (the flush
    // of a large database costs a backup run as long as its sealing).
    if (use == SnapshotUse::kReadOnceAndDelete)
      sqlite3_exec(destination.get(), "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;", nullptr, nullptr, nullptr);
    sqlite3_backup* backup = sqlite3_backup_init(destination.get(), "main", source.get(), "main");
    if (!backup) return std::nullopt;
    // -1 copies all remaining pages in one call, so the copy shows a single state of the source. A
    // busy or locked result counts as failure, with no retry beyond the busy timeout.
    step = sqlite3_backup_step(backup, -1);
    sqlite3_backup_finish(backup);
  }
  if (step != SQLITE_DONE) return std::nullopt;
  return std::exchange(scratch.path, {});  // handed over: the caller deletes it
}

std::optional<std::string> SnapshotDatabase(const std::string& databasePath, const std::string& scratchFolder) {
  std::optional<std::string> snapshot = SnapshotDatabaseToFile(databasePath, scratchFolder, SnapshotUse::kReadOnceAndDelete);
  if (!snapshot) return std::nullopt;
  ScratchFile scratch{*snapshot};
  return ReadFileBytes(scratch.path);
}

namespace {

// Refuses what cannot be a database image, from its size and first bytes.
std::optional<FileWriteResult> RefuseImage(std::uint64_t size, std::string_view head) {
  // An SQLite file starts with a 100-byte header, so 99 bytes cannot be a database. The 15
  // characters compared below are the header text without its closing zero byte, which is why
  // callers pass 15 bytes.
  if (size < 100) return FileWriteResult{false, backup_msg::kCopyIncomplete};
  if (!head.starts_with("SQLite format 3")) return FileWriteResult{false, backup_msg::kCopyNotOpenable};
  return std::nullopt;
}

// The live database as it was, beside it; a failed safety copy is no reason to stop.
void KeepSafetyCopy(const std::string& databasePath, const std::string& scratchFolder) {
  if (std::optional<std::string> safety = SnapshotDatabaseToFile(databasePath, scratchFolder)) {
    ScratchFile snapshot{*safety};
    KeepAsSafetyCopy(snapshot.path, databasePath + kPreRestoreSuffix);
  }
}

}  // namespace

FileWriteResult RestoreDatabaseFile(const std::string& databasePath, const std::string& scratchFolder,
                                    std::string_view bytes) {
  if (auto refusal = RefuseImage(bytes.size(), bytes.substr(0, 15))) return *refusal;
  std::error_code ec;
  // With no live file there are no tables to replace and nothing to keep a copy of, so the image
  // itself becomes the database.
  if (!std::filesystem::exists(databasePath, ec)) return WriteFileAtomic(databasePath, bytes, kDataFileRestoreMode);
  KeepSafetyCopy(databasePath, scratchFolder);
  // ATTACH needs a path, so the bytes go through a scratch file, deleted after CopyTablesFrom has
  // closed its connection.
  ScratchFile scratch{ScratchFilePath(scratchFolder, "restore_")};
  FileWriteResult written = WriteFileAtomic(scratch.path, bytes, kDataFileRestoreMode);
  if (!written.ok) return written;
  return CopyTablesFrom(databasePath, scratch.path);
}

FileWriteResult RestoreDatabaseFileFrom(const std::string& databasePath, const std::string& scratchFolder,
                                        const std::string& imagePath) {
  std::ifstream image(imagePath, std::ios::binary);
  std::error_code ec;
  std::uint64_t size = std::filesystem::file_size(imagePath, ec);
  if (!image || ec) return {false, "Cannot read " + imagePath};
  char head[15] = {};
  image.read(head, sizeof head);
  // gcount keeps the view to the bytes really read when the file is shorter than 15.
  if (auto refusal = RefuseImage(size, std::string_view(head, static_cast<std::size_t>(image.gcount()))))
    return *refusal;
  if (!std::filesystem::exists(databasePath, ec)) return CopyFileAtomic(imagePath, databasePath, kDataFileRestoreMode);
  KeepSafetyCopy(databasePath, scratchFolder);
  return CopyTablesFrom(databasePath, imagePath);
}

}  // namespace kodiva
