#pragma once
// The fixed-width layout of the 80 mm roll receipt: 42 characters a line, CR LF breaks,
// labels in a 17-character column followed by ": ". Lengths count characters, not bytes.

#include <string>
#include <string_view>

namespace kodiva {

inline constexpr int kReceiptWidth = 42;
inline constexpr const char* kLineBreak = "\r\n";

// Exactly `width` characters: cut, or filled with spaces on the right; empty when width <= 0.
std::string PadRight(std::string_view text, int width);

// Greedy word wrap to 42 columns; continuation lines start with `indent` spaces.
std::string WrapText(std::string_view text, int indent);

// Each wrapped line centred in 42 columns; blank lines dropped.
std::string CenterText(std::string_view text);

// "Label            : value", the value wrapped in its 23-character column.
std::string LabelLine(std::string_view label, std::string_view value);

}  // namespace kodiva
