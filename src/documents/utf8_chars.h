#pragma once
// Character-level views of UTF-8 text for the fixed-width layouts. A "character" is one
// code point, so a name like "Wanjirū" is never cut inside a letter. Bytes that are not
// valid UTF-8 count as one character each and come back out unchanged.

#include <string>
#include <string_view>
#include <vector>

namespace kodiva {

// The text split into its characters, each as its own UTF-8 bytes.
std::vector<std::string> SplitChars(std::string_view text);

// The byte offset where each character starts, followed by the text's size.
std::vector<std::size_t> CharStarts(std::string_view text);

std::size_t CharCount(std::string_view text);

// The first `count` characters of the text (all of it when shorter).
std::string FirstChars(std::string_view text, std::size_t count);

}  // namespace kodiva
