/*
 * Makes session tokens and follows a token through the session list to a user in the store,
 * stopping with nullptr at the first step that finds nothing.
 */
#include "suite/access/sessions.h"

#include "common/secure_random.h"
#include "common/text.h"

namespace kodiva {

std::string NewSessionToken() { return "KSTSESS-" + RandomHexUpper(12); }

const RbacJson* SessionUser(const RbacJson& store, const TSessionList& sessions, std::string_view token) {
  std::string trimmed = Trim(token);
  if (trimmed.empty()) return nullptr;
  std::string userId = sessions.Find(trimmed).value_or("");
  if (userId.empty()) return nullptr;
  const RbacJson* user = FindUser(store, userId);
  // The list may still hold a session whose user was since deactivated.
  return user && IsActive(*user) ? user : nullptr;
}

}  // namespace kodiva
