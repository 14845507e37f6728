#include "common/json_depth.h"

#include <cstring>

namespace kodiva {

namespace {

// Where the string whose text starts at i ends: just past its closing quote, or the text's end
// when it has none. Strings are passed over with memchr, not byte by byte (an uploaded
// statement is one string of megabytes). nextBackslash is the first backslash at or after
// some earlier point, kept between calls so no stretch of text is searched twice.
std::size_t AfterString(std::string_view text, std::size_t i, std::size_t& nextBackslash) {
  while (i < text.size()) {
    if (nextBackslash < i) nextBackslash = text.find('\\', i);
    const std::size_t plainEnd = nextBackslash == std::string_view::npos ? text.size() : nextBackslash;
    if (const void* quote = std::memchr(text.data() + i, '"', plainEnd - i))
      return static_cast<std::size_t>(static_cast<const char*>(quote) - text.data()) + 1;
    if (plainEnd == text.size()) break;
    i = plainEnd + 2;  // the backslash and the character it escapes
  }
  return text.size();
}

}  // namespace

bool JsonNestingExceeds(std::string_view text, int maxDepth) {
  int depth = 0;
  std::size_t nextBackslash = text.find('\\');
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (c == '"') {
      i = AfterString(text, i + 1, nextBackslash);
      continue;
    }
    if (c == '[' || c == '{') {
      if (++depth > maxDepth) return true;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
    ++i;
  }
  return false;
}

}  // namespace kodiva
