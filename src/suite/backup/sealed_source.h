#pragma once
// The bytes of a sealed backup, read a piece at a time wherever they are: a file on disk
// (a listed backup, never read whole) or a buffer already in memory (an upload).

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kodiva {

// A read that failed part way (the file went away, a disk error).
struct SealedSourceError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class SealedSource {
 public:
  virtual ~SealedSource() = default;
  virtual std::uint64_t Size() const = 0;
  // Up to n bytes from offset into out; how many were read, fewer only at the end.
  // Throws SealedSourceError when the bytes cannot be read.
  virtual std::size_t Read(std::uint64_t offset, char* out, std::size_t n) const = 0;
};

class MemorySource : public SealedSource {
 public:
  explicit MemorySource(std::string_view bytes) : bytes_(bytes) {}
  std::uint64_t Size() const override { return bytes_.size(); }
  std::size_t Read(std::uint64_t offset, char* out, std::size_t n) const override;

 private:
  std::string_view bytes_;
};

class FileSource : public SealedSource {
 public:
  // Nothing when the path is not a regular file that can be opened for reading.
  static std::unique_ptr<FileSource> Open(const std::string& path);
  struct Opened {};  // only Open makes one
  FileSource(Opened, int fd, std::uint64_t size) : fd_(fd), size_(size) {}
  ~FileSource() override;
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;
  std::uint64_t Size() const override { return size_; }
  std::size_t Read(std::uint64_t offset, char* out, std::size_t n) const override;

 private:
  int fd_;
  std::uint64_t size_;
};

}  // namespace kodiva
