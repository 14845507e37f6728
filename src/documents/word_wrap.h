#pragma once
// The greedy word wrap of the fixed-width layouts, computed on character positions only, so
// the work is one pass over the text however long its words are.

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace kodiva {

// One wrapped line: whether it starts with the indent, and its words (or word pieces) as
// [begin, end) character ranges, written with one space between them.
struct TWrapLine {
  bool indented = false;
  std::vector<std::pair<std::size_t, std::size_t>> words;
  std::size_t width = 0;  // characters, indent and spaces included
};

// Lines of at most `width` characters from `count` characters of which `isSpace(i)` tells the
// spaces. The first line starts at the margin, later lines with `indent` spaces; a word too
// long for its line is cut into pieces, after flushing whatever line was pending. No line is
// given fewer than `minimumAvail` columns for its text.
template <class IsSpace>
std::vector<TWrapLine> WrapRanges(std::size_t count, IsSpace isSpace, int indent, int width, int minimumAvail) {
  const std::size_t indentWidth = static_cast<std::size_t>(std::max(indent, 0));
  std::vector<TWrapLine> lines;
  TWrapLine line;
  bool open = false;
  bool indentNext = false;
  auto prefixWidth = [&] { return indentNext ? indentWidth : 0; };
  auto avail = [&] {
    return static_cast<std::size_t>(std::max(width - static_cast<int>(prefixWidth()), minimumAvail));
  };
  auto flush = [&] {
    lines.push_back(std::move(line));
    line = TWrapLine{};
    open = false;
    indentNext = true;
  };
  auto start = [&](std::size_t begin, std::size_t end) {
    line = TWrapLine{indentNext, {{begin, end}}, prefixWidth() + (end - begin)};
    open = true;
  };

  std::size_t pos = 0;
  while (pos < count && isSpace(pos)) ++pos;
  while (pos < count) {
    std::size_t begin = pos;
    while (pos < count && !isSpace(pos)) ++pos;
    const std::size_t end = pos;
    while (pos < count && isSpace(pos)) ++pos;

    std::size_t room = avail();
    while (end - begin > room) {
      if (open) {
        flush();
        room = avail();
      }
      lines.push_back(TWrapLine{indentNext, {{begin, begin + room}}, prefixWidth() + room});
      begin += room;
      indentNext = true;
      room = avail();
    }
    const std::size_t length = end - begin;
    if (!open) {
      start(begin, end);
    } else if (line.width + 1 + length <= static_cast<std::size_t>(std::max(width, 0))) {
      line.words.emplace_back(begin, end);
      line.width += 1 + length;
    } else {
      flush();
      start(begin, end);
    }
  }
  if (open) lines.push_back(std::move(line));
  return lines;
}

}  // namespace kodiva
