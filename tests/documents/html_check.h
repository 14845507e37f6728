#pragma once
// Test helpers for HTML fragments: tag balance and ordered text search.

#include <regex>
#include <string>
#include <vector>

namespace kodiva::testing {

// Empty when every element is closed in order; else a description of the first fault.
// Void elements (img, br, meta) and self-closed tags need no closing tag.
inline std::string TagBalanceFault(const std::string& html) {
  static const std::regex tag(R"(<(/?)([a-zA-Z][a-zA-Z0-9]*)([^<>]*?)(/?)>)");
  std::vector<std::string> open;
  for (auto it = std::sregex_iterator(html.begin(), html.end(), tag); it != std::sregex_iterator(); ++it) {
    const std::smatch& m = *it;
    std::string name = m[2];
    if (m[1] == "/") {
      if (open.empty() || open.back() != name)
        return "</" + name + "> at " + std::to_string(m.position()) + " closes " + (open.empty() ? "nothing" : open.back());
      open.pop_back();
    } else if (m[4] != "/" && name != "img" && name != "br" && name != "meta") {
      open.push_back(name);
    }
  }
  return open.empty() ? "" : "<" + open.back() + "> never closed";
}

// Index of the first piece not found after the previous one, or -1 when all appear in order.
inline int FirstOutOfOrder(const std::string& html, const std::vector<std::string>& pieces) {
  std::size_t pos = 0;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    std::size_t found = html.find(pieces[i], pos);
    if (found == std::string::npos) return static_cast<int>(i);
    pos = found + pieces[i].size();
  }
  return -1;
}

inline std::size_t CountOf(const std::string& text, const std::string& piece) {
  std::size_t count = 0;
  for (std::size_t p = text.find(piece); p != std::string::npos; p = text.find(piece, p + piece.size())) ++count;
  return count;
}

}  // namespace kodiva::testing
