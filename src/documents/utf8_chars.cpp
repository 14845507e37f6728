/*
 * Walks UTF-8 text one code point at a time. The public functions all advance by SequenceLength,
 * which returns at least 1, so they agree on character boundaries and finish on malformed input
 * too.
 */
#include "documents/utf8_chars.h"

namespace kodiva {

namespace {

// Length of the well-formed UTF-8 sequence starting at `pos`, or 1 for a stray byte.
std::size_t SequenceLength(std::string_view text, std::size_t pos) {
  // Plain char may be signed, which would make bytes from 0x80 up negative and break the range
  // tests.
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char lead = byte(pos);
  std::size_t length = 0;
  if (lead < 0x80) return 1;
  // C0 and C1 could only begin overlong forms, and leads above F4 would pass U+10FFFF, so both
  // count as stray bytes.
  if (lead >= 0xC2 && lead <= 0xDF) length = 2;
  else if (lead >= 0xE0 && lead <= 0xEF) length = 3;
  else if (lead >= 0xF0 && lead <= 0xF4) length = 4;
  else return 1;
  if (pos + length > text.size()) return 1;
  for (std::size_t i = 1; i < length; ++i)
    if ((byte(pos + i) & 0xC0) != 0x80) return 1;
  // Overlong forms, surrogates and code points above U+10FFFF are not characters.
  unsigned char second = byte(pos + 1);
  // The second byte settles these cases: E0 80 would encode a value below U+0800, and ED A0 begins
  // the surrogates at U+D800.
  if (lead == 0xE0 && second < 0xA0) return 1;
  if (lead == 0xED && second > 0x9F) return 1;
  if (lead == 0xF0 && second < 0x90) return 1;
  if (lead == 0xF4 && second > 0x8F) return 1;
  return length;
}

}  // namespace

std::vector<std::string> SplitChars(std::string_view text) {
  std::vector<std::string> chars;
  chars.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    std::size_t length = SequenceLength(text, pos);
    chars.emplace_back(text.substr(pos, length));
    pos += length;
  }
  return chars;
}

// For "aū" the result is 0, 1, 3, since the second letter takes two bytes.
std::vector<std::size_t> CharStarts(std::string_view text) {
  std::vector<std::size_t> starts;
  std::size_t pos = 0;
  for (; pos < text.size(); pos += SequenceLength(text, pos)) starts.push_back(pos);
  starts.push_back(pos);
  return starts;
}

std::size_t CharCount(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t pos = 0; pos < text.size(); pos += SequenceLength(text, pos)) ++count;
  return count;
}

std::string FirstChars(std::string_view text, std::size_t count) {
  std::size_t pos = 0;
  for (std::size_t taken = 0; pos < text.size() && taken < count; ++taken) pos += SequenceLength(text, pos);
  return std::string(text.substr(0, pos));
}

}  // namespace kodiva
