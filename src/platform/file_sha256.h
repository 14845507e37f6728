#pragma once
// The SHA-256 digest of a file, read in pieces so a large download never sits in memory whole.

#include <string>

namespace kodiva {

// 64 lower-case hex digits; empty text when the file does not exist or cannot be read.
std::string FileSha256(const std::string& path);

// True for exactly 64 hex digits (either case): the form a published digest must have.
bool IsSha256Hex(const std::string& text);

}  // namespace kodiva
