#pragma once
// Randomness from the operating system's secure source, through OpenSSL.

#include <cstddef>
#include <string>

namespace kodiva {

// count random bytes as upper-case hex digits.
std::string RandomHexUpper(std::size_t count);

}  // namespace kodiva
