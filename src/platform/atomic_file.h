#pragma once
// Replaces a file so that a reader, or the next start after a crash, finds either the
// old content whole or the new content whole: the text goes to a temporary file in the
// same folder, is flushed to disk, renamed over the target, and the folder is flushed.

#include <sys/types.h>

#include <string>
#include <string_view>

namespace kodiva {

class AtomicFileWriter {
 public:
  // Creates the temporary file beside target with exactly the given permission bits.
  // Throws std::runtime_error when it cannot.
  AtomicFileWriter(std::string target, mode_t mode);
  // Without Commit the temporary file is removed and the target is untouched.
  ~AtomicFileWriter();
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

  void Write(std::string_view bytes);
  // Replaces bytes already written, at offset from the start (a field filled in last).
  void WriteAt(std::size_t offset, std::string_view bytes);
  // fsync, rename over the target, fsync of the folder. Throws on failure.
  void Commit();

 private:
  std::string target_;
  std::string temporary_;
  int fd_ = -1;
  std::size_t written_ = 0;
  std::size_t writebackStarted_ = 0;  // bytes already handed to the disk
};

// The whole replacement in one call.
void WriteFileAtomically(const std::string& target, std::string_view bytes, mode_t mode);

}  // namespace kodiva
