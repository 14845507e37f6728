#pragma once
// A pre-scan of JSON text that finds values nested too deeply before any value is built:
// building (and freeing) such a value costs memory and stack in proportion to its depth.

#include <string_view>

namespace kodiva {

inline constexpr int kMaxJsonNesting = 64;

// True when arrays and objects open inside one another more than maxDepth times.
// Brackets inside strings do not count; the text need not be valid JSON.
bool JsonNestingExceeds(std::string_view text, int maxDepth = kMaxJsonNesting);

}  // namespace kodiva
