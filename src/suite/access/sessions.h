#pragma once
// Sign-in sessions as access control uses them: new tokens and the user behind a token.

#include <string>
#include <string_view>

#include "suite/access/rbac_store.h"
#include "suite/session_list.h"

namespace kodiva {

// "KSTSESS-" followed by 24 upper-case hex digits from the secure random source.
std::string NewSessionToken();

// The active user signed in with token, or nullptr.
const RbacJson* SessionUser(const RbacJson& store, const TSessionList& sessions, std::string_view token);

}  // namespace kodiva
