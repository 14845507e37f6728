#include "api/ledger_routes.h"

namespace kodiva {

// The ledger routes are not served yet: without a router every "/api/…" path is unknown.
std::unique_ptr<LedgerRouter> MakeLedgerRoutes(TZidiDB&, const std::string&) { return nullptr; }

}  // namespace kodiva
