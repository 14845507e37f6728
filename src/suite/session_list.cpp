/*
 * Looks tokens up one by one in a plain vector and takes no lock, so calls from several threads
 * need one outside.
 */
#include "suite/session_list.h"

#include <algorithm>

#include "common/text.h"

namespace kodiva {

std::optional<std::string> TSessionList::Find(const std::string& token) const {
  for (const auto& [name, value] : entries_)
    if (EqualsNoCase(name, token)) return value;
  return std::nullopt;
}

void TSessionList::Set(const std::string& token, const std::string& userId) {
  for (auto& [name, value] : entries_)
    if (EqualsNoCase(name, token)) {
      // Replacing in place keeps at most one entry per token, under its first spelling.
      value = userId;
      return;
    }
  entries_.emplace_back(token, userId);
}

void TSessionList::Remove(const std::string& token) {
  std::erase_if(entries_, [&](const auto& entry) { return EqualsNoCase(entry.first, token); });
}

}  // namespace kodiva
