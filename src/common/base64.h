#pragma once
// Base64 (RFC 4648, standard alphabet, with padding, no line breaks).

#include <string>
#include <string_view>

namespace kodiva {

std::string Base64Encode(std::string_view bytes);
// The same text appended to out, without an intermediate copy.
void AppendBase64(std::string& out, std::string_view bytes);

}  // namespace kodiva
