/*
 * Turns OpenSSL's raw bytes into hex text: a digest in lower case, random bytes in upper case.
 * Both go through one helper that takes the digit set, and both throw when OpenSSL reports
 * failure, so no caller receives a partial result.
 */
#include "common/digest.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <stdexcept>
#include <vector>

namespace kodiva {

namespace {
std::string Hex(const unsigned char* bytes, std::size_t count, const char* digits) {
  std::string out;
  out.reserve(count * 2);
  for (std::size_t i = 0; i < count; ++i) {
    // High half first, so the byte 0xAF becomes "af" and each byte fills exactly two characters.
    out += digits[bytes[i] >> 4];
    out += digits[bytes[i] & 0x0F];
  }
  return out;
}
}  // namespace

std::string Sha256HexOfText(std::string_view text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr) != 1)
    throw std::runtime_error("SHA-256 failed");
  return Hex(digest, length, "0123456789abcdef");
}

std::string RandomHexUpper(std::size_t count) {
  std::vector<unsigned char> bytes(count);
  if (RAND_bytes(bytes.data(), static_cast<int>(count)) != 1) throw std::runtime_error("No secure random bytes");
  return Hex(bytes.data(), count, "0123456789ABCDEF");
}

}  // namespace kodiva
