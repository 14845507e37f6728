#pragma once
// Team-room passwords are kept only as a salted, slow hash: "pbkdf2-sha256$" iterations "$"
// salt "$" key, both in hex (PBKDF2-HMAC-SHA256 from OpenSSL).

#include <string>
#include <string_view>

namespace kodiva::suite_host {

inline constexpr int kRoomPasswordIterations = 120000;

std::string HashRoomPassword(std::string_view password, int iterations = kRoomPasswordIterations);
// Compares in constant time; false for a stored text of any other form.
bool RoomPasswordMatches(std::string_view password, const std::string& stored);

}  // namespace kodiva::suite_host
