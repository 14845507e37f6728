/*
 * Ties a temporary account and its session token to the lifetime of one object. The constructor
 * adds both under the manager's lock and the destructor removes both under the same lock, so the
 * token must not be used after the object is gone.
 */
#include "suite/sync/replay_session.h"

#include <mutex>

#include "common/secure_random.h"
#include "suite/access/sessions.h"
#include "suite/kestro_manager.h"
#include "suite/sync/messages.h"

namespace kodiva {

TReplaySession::TReplaySession(TKestroManager& manager, const std::string& roleId)
    : manager_(manager), accountId_("sys-team-sync-" + RandomHexUpper(8)), token_(NewSessionToken()) {
  ordered_json account = {{"id", accountId_},        {"name", sync_msg::kReplayAccountName},
                          {"username", accountId_},  {"roleId", roleId},
                          {"active", true},          {"useCustomPermissions", false}};
  std::lock_guard guard(manager_.Lock());
  manager_.SystemAccounts().push_back(std::move(account));
  manager_.Sessions().Set(token_, accountId_);
}

TReplaySession::~TReplaySession() {
  std::lock_guard guard(manager_.Lock());
  manager_.Sessions().Remove(token_);
  ordered_json& accounts = manager_.SystemAccounts();
  for (auto it = accounts.begin(); it != accounts.end(); ++it) {
    // Found by id, not by a remembered position, which other changes to the list could shift. The
    // erase invalidates the iterator, hence the break.
    if ((*it)["id"] == accountId_) {
      accounts.erase(it);
      break;
    }
  }
}

}  // namespace kodiva
