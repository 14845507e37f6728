#pragma once
// The access configuration document the interface loads to learn who is signed in and
// what each role may see. Never carries a PIN or a PIN hash.

#include <string_view>

#include "suite/access/rbac_store.h"
#include "suite/access/sessions.h"

namespace kodiva {

RbacJson BuildRbacConfig(const RbacJson& store, const TSessionList& sessions, std::string_view token);

}  // namespace kodiva
