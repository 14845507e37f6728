#pragma once
// The access gate's decision for one request, as a pure function of the request, the
// access-control store and the sessions.

#include <string>
#include <string_view>

#include "suite/access/rbac_store.h"
#include "suite/access/sessions.h"

namespace kodiva {

struct GateDecision {
  bool refused = false;
  int status = 200;
  std::string body;  // the refusal's JSON text
};

// Paths under "/api/" that the gate never refuses.
bool IsAlwaysOpenPath(std::string_view path);
// The request's token: query "_kst_tok", else the JSON body's "_kstToken"; trimmed.
std::string GateToken(const std::string& query, const std::string& body);

GateDecision DecideGate(const std::string& method, const std::string& path, const std::string& query,
                        const std::string& body, const RbacJson& store, const TSessionList& sessions);

}  // namespace kodiva
