#pragma once
// Secrets the suite server checks are kept only as salted, slow hashes (PBKDF2-HMAC-SHA256
// from OpenSSL). A team-room password is stored as "pbkdf2-sha256$" iterations "$" salt "$"
// key, both in hex; a vault proof as the key alone, under its account's salt.

#include <string>
#include <string_view>

namespace kodiva::suite_host {

inline constexpr int kPasswordIterations = 120000;

std::string HashPassword(std::string_view password, int iterations = kPasswordIterations);
// Compares in constant time; false for a stored text of any other form.
bool PasswordMatches(std::string_view password, const std::string& stored);

// 16 random bytes in hex.
std::string NewSaltHex();
// The derived key in hex; the same secret and salt always give the same key.
std::string SaltedKeyHex(std::string_view secret, const std::string& saltHex, int iterations = kPasswordIterations);

}  // namespace kodiva::suite_host
