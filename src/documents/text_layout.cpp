/*
 * Lays out text for the receipt roll by wrapping it on character positions and mapping the result
 * back to bytes. WrapWords does the shared work, and the wrapping, centring and label functions
 * add the margins and line breaks. Text that is empty after trimming yields no lines, so callers
 * that need a line regardless must handle that case themselves.
 */
#include "documents/text_layout.h"

#include <algorithm>
#include <vector>

#include "common/text.h"
#include "documents/utf8_chars.h"
#include "documents/word_wrap.h"

namespace kodiva {

namespace {

// With the ": " after it the label takes 19 columns, which leaves 42 - 19 = 23 for the value.
constexpr int kLabelWidth = 17;
constexpr int kMinimumAvail = 10;

// Greedy word wrap into lines of at most `width` characters, without line breaks.
std::vector<std::string> WrapWords(std::string_view text, int indent, int width) {
  const std::string trimmed = Trim(text);
  // The offsets end with the text's size, so there is one more than there are characters, and
  // starts[end] is valid even for a word that closes the text.
  const std::vector<std::size_t> starts = CharStarts(trimmed);
  auto isSpace = [&](std::size_t i) { return trimmed[starts[i]] == ' '; };
  const std::string indentText(static_cast<std::size_t>(std::max(indent, 0)), ' ');

  std::vector<std::string> lines;
  for (const TWrapLine& range : WrapRanges(starts.size() - 1, isSpace, indent, width, kMinimumAvail)) {
    std::string line = range.indented ? indentText : std::string();
    for (std::size_t k = 0; k < range.words.size(); ++k) {
      if (k > 0) line += ' ';
      auto [begin, end] = range.words[k];
      line.append(trimmed, starts[begin], starts[end] - starts[begin]);
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

std::string TrimRightSpaces(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

}  // namespace

std::string PadRight(std::string_view text, int width) {
  // Returning early also keeps a negative width from turning into a huge unsigned target.
  if (width <= 0) return {};
  auto target = static_cast<std::size_t>(width);
  std::string out = FirstChars(text, target);
  std::size_t count = CharCount(out);
  if (count < target) out.append(target - count, ' ');
  return out;
}

std::string WrapText(std::string_view text, int indent) {
  std::string out;
  for (const std::string& line : WrapWords(text, indent, kReceiptWidth)) out += line + kLineBreak;
  return out;
}

std::string CenterText(std::string_view text) {
  std::string out;
  for (const std::string& wrapped : WrapWords(text, 0, kReceiptWidth)) {
    std::string line = Trim(wrapped);
    if (line.empty()) continue;
    // An odd remainder falls on the right: 7 characters get a margin of 35 / 2 = 17.
    int margin = std::max((kReceiptWidth - static_cast<int>(CharCount(line))) / 2, 0);
    out += std::string(static_cast<std::size_t>(margin), ' ') + line + kLineBreak;
  }
  return out;
}

std::string LabelLine(std::string_view label, std::string_view value) {
  const std::string head = PadRight(Trim(label), kLabelWidth) + ": ";
  const int avail = kReceiptWidth - static_cast<int>(CharCount(head));
  std::string v = Trim(value);
  // Without this case a blank value would wrap to no lines and its label would vanish from the
  // receipt.
  if (v.empty()) return TrimRightSpaces(head) + kLineBreak;

  std::string out;
  const std::string continuation(CharCount(head), ' ');
  bool first = true;
  for (const std::string& piece : WrapWords(v, 0, avail)) {
    out += (first ? head : continuation) + piece + kLineBreak;
    first = false;
  }
  return out;
}

}  // namespace kodiva
