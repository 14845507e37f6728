#pragma once
// The ledger's routes over a ledger database and the application folder.

#include <memory>
#include <string>

#include "api/routers.h"

namespace kodiva {

class TZidiDB;

// sendSms delivers the outbox's "send now"; without it the outbox can only be released.
std::unique_ptr<LedgerRouter> MakeLedgerRoutes(TZidiDB& db, const std::string& appDir, OutboxSender sendSms = {});

// The report kind as it may appear in an export file name: letters, digits, "-" and "_"
// only, so a kind cannot lead the file out of the exports folder; "summary" when empty.
std::string ExportFileKind(const std::string& kind);

}  // namespace kodiva
