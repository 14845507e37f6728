#pragma once
// One value of a raw query string.

#include <string>

namespace kodiva {

// The text after "=" of the first "&"-separated piece whose name equals name without
// regard to case; empty when there is none. Values are not percent-decoded.
std::string QueryParam(const std::string& query, const std::string& name);

}  // namespace kodiva
