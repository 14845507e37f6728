/*
 * Draws random bytes from OpenSSL and writes each as two hex digits, high half first, so 16 bytes
 * give 32 characters. A failed draw throws instead of returning predictable text.
 */
#include "common/secure_random.h"

#include <openssl/rand.h>

#include <stdexcept>
#include <vector>

namespace kodiva {

std::string RandomHexUpper(std::size_t count) {
  std::vector<unsigned char> bytes(count);
  if (RAND_bytes(bytes.data(), static_cast<int>(count)) != 1) throw std::runtime_error("No secure random bytes");
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(count * 2);
  for (unsigned char b : bytes) {
    out += kDigits[b >> 4];
    out += kDigits[b & 0x0F];
  }
  return out;
}

}  // namespace kodiva
