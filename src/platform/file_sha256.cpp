/*
 * Hashes a file by feeding fixed-size pieces to an OpenSSL digest context and writes the result as
 * hex text. FileHandle and the unique_ptr free the descriptor and the context on every return
 * path, and a failure gives empty text. IsSha256Hex checks only the form of a text and reads no
 * file.
 */
#include "platform/file_sha256.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

namespace kodiva {

namespace {

struct DigestContextFree {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

class FileHandle {
 public:
  explicit FileHandle(const std::string& path) : fd_(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
  ~FileHandle() {
    if (fd_ >= 0) close(fd_);
  }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  int Get() const { return fd_; }

 private:
  int fd_;
};

constexpr std::size_t kReadPiece = 64 * 1024;

}  // namespace

std::string FileSha256(const std::string& path) {
  FileHandle file(path);
  if (file.Get() < 0) return {};
  std::unique_ptr<EVP_MD_CTX, DigestContextFree> context(EVP_MD_CTX_new());
  if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) return {};
  auto buffer = std::make_unique<unsigned char[]>(kReadPiece);
  for (;;) {
    ssize_t got = read(file.Get(), buffer.get(), kReadPiece);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return {};  // a folder, or a read error: no digest rather than a wrong one
    if (got == 0) break;
    // A read may fill only part of the buffer, so exactly the bytes it returned are hashed.
    if (EVP_DigestUpdate(context.get(), buffer.get(), static_cast<std::size_t>(got)) != 1) return {};
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(context.get(), digest, &length) != 1) return {};
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(length * 2);
  for (unsigned int i = 0; i < length; ++i) {
    // High half first: the byte 0xAF becomes "a", then "f", so 32 bytes give 64 digits.
    hex += kHex[digest[i] >> 4];
    hex += kHex[digest[i] & 15];
  }
  return hex;
}

bool IsSha256Hex(const std::string& text) {
  if (text.size() != 64) return false;
  // Upper case passes here although FileSha256 writes lower case.
  for (char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
  return true;
}

}  // namespace kodiva
