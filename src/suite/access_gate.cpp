#include "suite/access_gate.h"

namespace kodiva {

std::optional<SuiteReply> GateRequest(TKestroManager&, const std::string&, const std::string&, const std::string&,
                                      const std::string&) {
  // Staff access control is not built yet: until it is, every request passes, as it does
  // later whenever access control is switched off.
  return std::nullopt;
}

}  // namespace kodiva
