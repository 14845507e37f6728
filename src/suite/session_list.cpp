#include "suite/session_list.h"

#include <algorithm>

#include "common/text.h"

namespace kodiva {

namespace {
bool SameToken(const std::string& a, const std::string& b) { return ToLower(a) == ToLower(b); }
}  // namespace

std::optional<std::string> TSessionList::Find(const std::string& token) const {
  for (const auto& [name, value] : entries_)
    if (SameToken(name, token)) return value;
  return std::nullopt;
}

void TSessionList::Set(const std::string& token, const std::string& userId) {
  for (auto& [name, value] : entries_)
    if (SameToken(name, token)) {
      value = userId;
      return;
    }
  entries_.emplace_back(token, userId);
}

void TSessionList::Remove(const std::string& token) {
  std::erase_if(entries_, [&](const auto& entry) { return SameToken(entry.first, token); });
}

}  // namespace kodiva
