#pragma once
// The ledger's routes over a ledger database and the application folder.

#include <memory>
#include <string>

#include "api/routers.h"

namespace kodiva {

class TZidiDB;

std::unique_ptr<LedgerRouter> MakeLedgerRoutes(TZidiDB& db, const std::string& appDir);

}  // namespace kodiva
