#pragma once
// Locale-independent text helpers.

#include <string>
#include <string_view>

namespace kodiva {

std::string Trim(std::string_view text);
std::string ToLower(std::string_view text);  // ASCII letters only
std::string ToUpper(std::string_view text);  // ASCII letters only

}  // namespace kodiva
