#pragma once
// Comparing release versions such as "1.2.0" or "v1.10".

#include <string_view>

namespace kodiva {

// 1 when a is newer than b, -1 when older, 0 when equal. Both are trimmed and lose one
// leading "v" or "V"; only the first three dot-separated components count, and a missing
// or non-numeric component counts as 0 (so 1.2 equals 1.2.0, and 1.2.0.9 equals 1.2.0).
int CompareVersions(std::string_view a, std::string_view b);

}  // namespace kodiva
