#pragma once
// Whole-file reads and safe whole-file writes for backups and restores.

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

#include "platform/atomic_file.h"
#include "suite/backup/envelope.h"

namespace kodiva {

inline constexpr mode_t kBackupFileMode = 0644;  // sealed: readable where the user puts it
inline constexpr mode_t kDataFileRestoreMode = 0600;

// The part of a trimmed name after its last "/", "\\" or ":".
std::string BareFileName(const std::string& name);

// The whole file; nothing when it is missing or cannot be read.
std::optional<std::string> ReadFileBytes(const std::string& path);

struct FileWriteResult {
  bool ok = false;
  std::string error;  // the reason, for the user
};

// Creates the missing folders, then replaces the file atomically (temporary file beside
// it, flushed, renamed).
FileWriteResult WriteFileAtomic(const std::string& path, std::string_view bytes, mode_t mode = kBackupFileMode);

// Copies a file the same safe way, a chunk at a time.
FileWriteResult CopyFileAtomic(const std::string& from, const std::string& to, mode_t mode = kBackupFileMode);

// Creates the folder of path with its parents; the refusal's sentence when it cannot.
std::optional<std::string> EnsureFolderOf(const std::string& path);

// An envelope written straight into a file, which appears whole at its path on Commit.
class FileEnvelopeSink : public EnvelopeSink {
 public:
  FileEnvelopeSink(const std::string& path, mode_t mode) : writer_(path, mode) {}
  void Append(std::string_view text) override {
    writer_.Write(text);
    size_ += text.size();
  }
  void Overwrite(std::size_t offset, std::string_view text) override { writer_.WriteAt(offset, text); }
  void Commit() { writer_.Commit(); }
  std::size_t Size() const { return size_; }

 private:
  AtomicFileWriter writer_;
  std::size_t size_ = 0;
};

}  // namespace kodiva
