#pragma once
// Bulk units and tenants: a file is first checked against the ledger (which rows add a unit,
// which update one, which are refused and why) and, once the landlord confirms, every accepted
// row is saved in one transaction: all of them or none.

#include <cstddef>
#include <string>
#include <vector>

#include "ledger/units_csv.h"

namespace kodiva {

class TZidiDB;

inline constexpr std::size_t kUnitImportMaxBytes = 4 * 1024 * 1024;

enum class TUnitImportAction { Add, Update, Refuse };

struct TUnitImportCheck {
  std::string error;  // the whole file refused
  std::vector<std::string> notes;
  std::vector<TUnitCsvRow> rows;
  std::vector<TUnitImportAction> actions;  // one per row
  std::vector<bool> present;               // per column of the file, by TUnitColumn
  int newCount = 0, updateCount = 0, refusedCount = 0;
};

// Reads only.
TUnitImportCheck CheckUnitsImport(TZidiDB& db, const std::string& csvText);

// Checks again, then saves every accepted row in one transaction. False with a sentence when
// the file is refused, nothing is acceptable, or the ledger refuses a row (then nothing is saved).
bool WriteUnitsImport(TZidiDB& db, const std::string& csvText, TUnitImportCheck& check, std::string& errorMessage);

}  // namespace kodiva
