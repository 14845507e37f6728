/*
 * Keeps the signed-in tokens in a plain list searched from the front, and resolves a request's
 * token through that list and the store to an active user.
 */
#include "suite/access/session_list.h"

#include <algorithm>

#include "common/digest.h"
#include "common/text.h"

namespace kodiva {

void TSessionList::Add(const std::string& token, const std::string& userId) {
  // Replacing the user id in place keeps one entry per token, whatever its case, so UserIdOf has a
  // single answer.
  for (auto& entry : entries_)
    if (SameTextIgnoringCase(entry.first, token)) {
      entry.second = userId;
      return;
    }
  entries_.emplace_back(token, userId);
}

std::string TSessionList::UserIdOf(std::string_view token) const {
  for (const auto& entry : entries_)
    if (SameTextIgnoringCase(entry.first, token)) return entry.second;
  return "";
}

void TSessionList::Remove(std::string_view token) {
  std::erase_if(entries_, [&](const auto& entry) { return SameTextIgnoringCase(entry.first, token); });
}

std::string NewSessionToken() { return "KSTSESS-" + RandomHexUpper(12); }

const RbacJson* SessionUser(const RbacJson& store, const TSessionList& sessions, std::string_view token) {
  std::string trimmed = Trim(token);
  if (trimmed.empty()) return nullptr;
  std::string userId = sessions.UserIdOf(trimmed);
  if (userId.empty()) return nullptr;
  // The user is looked up afresh on each call, so deactivating or deleting one takes effect while
  // the session is still listed.
  const RbacJson* user = FindUser(store, userId);
  return user && IsActive(*user) ? user : nullptr;
}

}  // namespace kodiva
