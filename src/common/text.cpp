/*
 * Trims, compares and escapes text byte by byte, without consulting the locale. Case changes touch
 * ASCII letters only, so the bytes of multi-byte UTF-8 characters pass through unchanged. Trim and
 * IsBlank share one idea of blank, and both case-blind searches rest on the same lower-casing.
 */
#include "common/text.h"

namespace kodiva {

namespace {
// Without the cast, bytes from 0x80 up could be negative where char is signed and would be trimmed
// as blanks.
bool IsSpace(char c) { return static_cast<unsigned char>(c) <= 0x20; }  // blanks and control characters
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
}  // namespace

// The result points into the caller's text and is valid only as long as that text is.
std::string_view TrimmedView(std::string_view text) {
  std::size_t begin = 0, end = text.size();
  while (begin < end && IsSpace(text[begin])) ++begin;
  while (end > begin && IsSpace(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

std::string Trim(std::string_view text) { return std::string(TrimmedView(text)); }

bool IsBlank(std::string_view text) {
  for (char c : text)
    if (!IsSpace(c)) return false;
  return true;
}

std::string ToLower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = Lower(c);
  return out;
}

std::string ToUpper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = Upper(c);
  return out;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

bool ContainsNoCase(std::string_view text, std::string_view word) {
  // An empty word matches at once, even in empty text; a word longer than the text never enters
  // the loop.
  for (std::size_t at = 0; at + word.size() <= text.size(); ++at)
    if (EqualsNoCase(text.substr(at, word.size()), word)) return true;
  return false;
}

// One pass over the input, so the "&" of an entity just written is not escaped again.
std::string EscapeMarkup(std::string_view text, bool apostrophe) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'':
        if (apostrophe) {
          out += "&apos;";
          break;
        }
        [[fallthrough]];
      default: out += c;
    }
  }
  return out;
}

}  // namespace kodiva
