#pragma once
// The sign-in under which queued team actions are replayed: a session of a system account
// that holds the role the owner chose for team sync, for the length of one replay. The
// account lives only in memory beside the stored users, so nobody can sign in as it, it
// never shows on the staff screen, and a replayed action passes the access gate with no
// more rights than that role.

#include <string>

namespace kodiva {

class TKestroManager;

class TReplaySession {
 public:
  TReplaySession(TKestroManager& manager, const std::string& roleId);
  ~TReplaySession();
  TReplaySession(const TReplaySession&) = delete;
  TReplaySession& operator=(const TReplaySession&) = delete;

  const std::string& Token() const { return token_; }

 private:
  TKestroManager& manager_;
  std::string accountId_;
  std::string token_;
};

}  // namespace kodiva
