#pragma once
// Reading one parameter of a raw query string.

#include <string>

namespace kodiva {

// The value of the first "&"-separated piece whose name (the text before its first "=")
// equals name without regard to case; empty when there is none. Not percent-decoded.
std::string QueryParam(const std::string& query, const std::string& name);

}  // namespace kodiva
