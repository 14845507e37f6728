/*
 * Turns secrets into PBKDF2 keys and checks passwords against them. HashPassword packs scheme,
 * iteration count, new salt and key into one text; PasswordMatches takes it apart and derives the
 * key again with the stored count and salt, so hashes made with another count still match.
 * SaltedKeyHex gives the bare key to callers that keep the salt themselves.
 */
#include "suite_server/password_hash.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <stdexcept>
#include <vector>

namespace kodiva::suite_host {

namespace {

constexpr const char* kScheme = "pbkdf2-sha256";
constexpr std::size_t kSaltBytes = 16;
constexpr std::size_t kKeyBytes = 32;
// Bounds the work that a count read from a stored text can cause.
constexpr int kMostIterations = 10'000'000;

std::string Hex(const std::vector<unsigned char>& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string text;
  for (unsigned char b : bytes) {
    text += digits[b >> 4];
    text += digits[b & 15];
  }
  return text;
}

bool FromHex(std::string_view text, std::vector<unsigned char>& bytes) {
  // Takes lower-case digits only, as Hex writes them; -1 marks anything else. "1f" gives 1 * 16 +
  // 15 = 31.
  auto value = [](char c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1; };
  if (text.size() % 2 != 0) return false;
  // On a false return bytes may hold the part decoded so far. Empty text succeeds with no bytes.
  bytes.clear();
  for (std::size_t i = 0; i < text.size(); i += 2) {
    int high = value(text[i]), low = value(text[i + 1]);
    if (high < 0 || low < 0) return false;
    bytes.push_back(static_cast<unsigned char>(high * 16 + low));
  }
  return true;
}

std::vector<unsigned char> DeriveKey(std::string_view password, const std::vector<unsigned char>& salt,
                                     int iterations) {
  std::vector<unsigned char> key(kKeyBytes);
  if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(),
                        static_cast<int>(salt.size()), iterations, EVP_sha256(), static_cast<int>(key.size()),
                        key.data()) != 1)
    throw std::runtime_error("PBKDF2 failed");
  return key;
}

}  // namespace

std::string NewSaltHex() {
  std::vector<unsigned char> salt(kSaltBytes);
  // A failure must not pass unnoticed: the buffer would still be all zeros, and every salt the
  // same.
  if (RAND_bytes(salt.data(), static_cast<int>(salt.size())) != 1) throw std::runtime_error("no random bytes");
  return Hex(salt);
}

std::string SaltedKeyHex(std::string_view secret, const std::string& saltHex, int iterations) {
  std::vector<unsigned char> salt;
  if (!FromHex(saltHex, salt)) throw std::invalid_argument("salt is not hex");
  return Hex(DeriveKey(secret, salt, iterations));
}

std::string HashPassword(std::string_view password, int iterations) {
  std::string salt = NewSaltHex();
  return std::string(kScheme) + "$" + std::to_string(iterations) + "$" + salt + "$" +
         SaltedKeyHex(password, salt, iterations);
}

bool PasswordMatches(std::string_view password, const std::string& stored) {
  std::vector<std::string_view> parts;
  std::string_view rest = stored;
  // Cuts off one part at each "$"; the last has none after it and is added below the loop.
  for (std::size_t bar; (bar = rest.find('$')) != std::string_view::npos; rest.remove_prefix(bar + 1))
    parts.push_back(rest.substr(0, bar));
  parts.push_back(rest);
  if (parts.size() != 4 || parts[0] != kScheme) return false;
  int iterations = 0;
  for (char c : parts[1]) {
    // Tested before multiplying: iterations is at most 1000000 here, so the next value is at most
    // 10000009 and cannot overflow. The exact limit is applied below.
    if (c < '0' || c > '9' || iterations > kMostIterations / 10) return false;
    iterations = iterations * 10 + (c - '0');
  }
  std::vector<unsigned char> salt, key;
  // An empty count leaves 0 and is refused here. The key's length is settled before the
  // comparison, which reads 32 bytes from both sides.
  if (iterations < 1 || iterations > kMostIterations || !FromHex(parts[2], salt) || !FromHex(parts[3], key) ||
      key.size() != kKeyBytes)
    return false;
  std::vector<unsigned char> derived = DeriveKey(password, salt, iterations);
  return CRYPTO_memcmp(derived.data(), key.data(), key.size()) == 0;
}

}  // namespace kodiva::suite_host
