#pragma once
// The staff access gate every "/api/" request passes before the suite's routes and the
// ledger's routes see it.

#include <optional>
#include <string>

#include "api/routers.h"

namespace kodiva {

class TKestroManager;

// The refusal to send, or nothing when the request may go on.
std::optional<SuiteReply> GateRequest(TKestroManager& manager, const std::string& method, const std::string& path,
                                      const std::string& query, const std::string& body);

}  // namespace kodiva
