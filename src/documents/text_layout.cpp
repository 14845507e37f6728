#include "documents/text_layout.h"

#include <algorithm>
#include <vector>

#include "common/text.h"
#include "documents/utf8_chars.h"

namespace kodiva {

namespace {

constexpr int kLabelWidth = 17;
constexpr int kMinimumAvail = 10;

using Chars = std::vector<std::string>;

std::string Join(Chars::const_iterator begin, Chars::const_iterator end) {
  std::string out;
  for (auto it = begin; it != end; ++it) out += *it;
  return out;
}

// Greedy word wrap into lines of at most `width` characters, without line breaks. The first
// line starts at the margin, later lines with `indent` spaces; a word too long for its line
// is cut into pieces, after flushing whatever line was pending.
std::vector<std::string> WrapWords(std::string_view text, int indent, int width) {
  std::vector<std::string> lines;
  Chars rest = SplitChars(Trim(text));
  std::string line;
  std::string prefix;
  const std::string indentText(static_cast<std::size_t>(std::max(indent, 0)), ' ');
  auto availFor = [&] { return std::max(width - static_cast<int>(prefix.size()), kMinimumAvail); };

  auto pos = rest.cbegin();
  while (pos != rest.cend()) {
    auto space = std::find(pos, rest.cend(), std::string(" "));
    Chars word(pos, space);
    pos = space;
    while (pos != rest.cend() && *pos == " ") ++pos;

    int avail = availFor();
    while (static_cast<int>(word.size()) > avail) {
      if (!line.empty()) {
        lines.push_back(line);
        prefix = indentText;
        line.clear();
        avail = availFor();
      }
      lines.push_back(prefix + Join(word.cbegin(), word.cbegin() + avail));
      word.erase(word.begin(), word.begin() + avail);
      prefix = indentText;
      avail = availFor();
    }

    std::string wordText = Join(word.cbegin(), word.cend());
    if (line.empty()) {
      line = prefix + wordText;
    } else if (static_cast<int>(CharCount(line) + 1 + word.size()) <= width) {
      line += " " + wordText;
    } else {
      lines.push_back(line);
      prefix = indentText;
      line = prefix + wordText;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

std::string TrimRightSpaces(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

}  // namespace

std::string PadRight(std::string_view text, int width) {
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
    int margin = std::max((kReceiptWidth - static_cast<int>(CharCount(line))) / 2, 0);
    out += std::string(static_cast<std::size_t>(margin), ' ') + line + kLineBreak;
  }
  return out;
}

std::string LabelLine(std::string_view label, std::string_view value) {
  const std::string head = PadRight(Trim(label), kLabelWidth) + ": ";
  const int avail = kReceiptWidth - static_cast<int>(CharCount(head));
  std::string v = Trim(value);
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
