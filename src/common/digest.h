#pragma once
// Digests and randomness from OpenSSL.

#include <cstddef>
#include <string>
#include <string_view>

namespace kodiva {

// SHA-256 of the text's bytes as 64 lower-case hex digits.
std::string Sha256HexOfText(std::string_view text);

// count bytes from the operating system's secure random source, as upper-case hex digits.
std::string RandomHexUpper(std::size_t count);

}  // namespace kodiva
