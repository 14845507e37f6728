#pragma once
// Restoring a backup: open the sealed file with the password, check every entry before
// anything is written, then put the databases back in place through SQLite (while no
// ledger request runs) and replace the JSON stores. The backup settings are never restored.

#include <nlohmann/json.hpp>

#include "suite/backup/backup_reply.h"

namespace kodiva {

class TKestroManager;

// The body's "passphrase", "dataBase64" (an uploaded file) or "filePath" (a listed file).
TBackupOutcome RestoreBackup(TKestroManager& manager, const nlohmann::ordered_json& body);

}  // namespace kodiva
