#pragma once
// Sign-in sessions: token -> user id, tokens compared without regard to case. In memory
// only; the suite lock guards it.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "suite/access/rbac_store.h"

namespace kodiva {

class TSessionList {
 public:
  void Add(const std::string& token, const std::string& userId);
  // The user id stored under token; empty when there is none.
  std::string UserIdOf(std::string_view token) const;
  void Remove(std::string_view token);

 private:
  std::vector<std::pair<std::string, std::string>> entries_;
};

// "KSTSESS-" followed by 24 upper-case hex digits from the secure random source.
std::string NewSessionToken();

// The active user signed in with token, or nullptr.
const RbacJson* SessionUser(const RbacJson& store, const TSessionList& sessions, std::string_view token);

}  // namespace kodiva
