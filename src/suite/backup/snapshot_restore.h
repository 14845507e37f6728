#pragma once
// A consistent copy of a database the program keeps open, taken through SQLite's online
// backup on connections of its own, and the restore of a backup's database into the live
// file: every table copied inside one transaction, after a safety copy of what was there.

#include <optional>
#include <string>
#include <string_view>

#include "suite/backup/file_io.h"

namespace kodiva {

inline constexpr const char* kPreRestoreSuffix = ".pre_restore.bak";

// The scratch file for an operation: folder + "/" + prefix + thread id + "_" + ms ticks + ".sqlite3".
std::string ScratchFilePath(const std::string& scratchFolder, const char* prefix);

enum class SnapshotUse {
  kKept,               // flushed to disk, like any database (the safety copy of a restore)
  kReadOnceAndDelete,  // packed into a backup and deleted
};

// Writes a snapshot of the database into a new scratch file and returns its path; the
// caller deletes it or keeps it. Nothing when the database is missing or cannot be copied.
std::optional<std::string> SnapshotDatabaseToFile(const std::string& databasePath, const std::string& scratchFolder,
                                                  SnapshotUse use = SnapshotUse::kKept);
// The snapshot's bytes.
std::optional<std::string> SnapshotDatabase(const std::string& databasePath, const std::string& scratchFolder);

// Replaces every table of the live database that the backup has, in one transaction.
// When SQLite cannot open, attach or copy, the failure is reported with its message and
// the live file is left as it was: replacing a file the ledger holds open would corrupt it.
FileWriteResult RestoreDatabaseFile(const std::string& databasePath, const std::string& scratchFolder,
                                    std::string_view bytes);
// The same from a database image in a file (a restore's spool), which stays where it is.
FileWriteResult RestoreDatabaseFileFrom(const std::string& databasePath, const std::string& scratchFolder,
                                        const std::string& imagePath);

}  // namespace kodiva
