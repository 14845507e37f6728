/*
 * Sorts the rows of a bulk import into additions, updates and refusals, then saves the accepted
 * ones. The check parses the text and looks each accepted unit code up in the ledger; the write
 * runs that check again on the text instead of relying on an earlier result. Rows and actions stay
 * parallel, matched by index, from the check through to the transaction that saves them.
 */
#include "ledger/units_import.h"

#include "ledger/messages.h"
#include "ledger/stamp.h"
#include "ledger/unit_sql.h"
#include "ledger/zidi_db.h"

namespace kodiva {

TUnitImportCheck CheckUnitsImport(TZidiDB& db, const std::string& csvText) {
  TUnitImportCheck check;
  TUnitCsv csv = ReadUnitsCsv(csvText);
  if (!csv.error.empty()) {
    check.error = csv.error;
    return check;
  }
  for (const std::string& column : csv.missingColumns) check.notes.push_back(msg::UnitImportColumnAbsent(column));
  for (const TUnitCsvRow& row : csv.rows) {
    TUnitImportAction action = TUnitImportAction::Refuse;
    if (row.refusal.empty())
      action = db.NewQuery("SELECT 1 FROM units WHERE unit_code = :uc;", {{"uc", row.unitCode}}).Eof()
                   ? TUnitImportAction::Add
                   : TUnitImportAction::Update;
    (action == TUnitImportAction::Add      ? check.newCount
     : action == TUnitImportAction::Update ? check.updateCount
                                           : check.refusedCount)++;
    check.actions.push_back(action);
  }
  // Moved only now, because the loop above still reads the rows.
  check.rows = std::move(csv.rows);
  check.present = std::move(csv.present);
  return check;
}

bool WriteUnitsImport(TZidiDB& db, const std::string& csvText, TUnitImportCheck& check, std::string& errorMessage) {
  errorMessage.clear();
  check = CheckUnitsImport(db, csvText);
  // A refused file leaves check.present empty, so the lookup by column below must not be reached.
  if (!check.error.empty()) {
    errorMessage = check.error;
    return false;
  }
  if (check.newCount + check.updateCount == 0) {
    errorMessage = msg::kUnitImportNothingToWrite;
    return false;
  }
  auto present = [&check](TUnitColumn column) { return check.present[static_cast<std::size_t>(column)]; };
  // Taken once, so every row of the import carries the same stamp.
  const std::string stamp = LedgerStampNow().minute;
  WriteError error = db.WriteAll([&](TZidiWrite& w) {
    for (std::size_t i = 0; i < check.rows.size(); ++i) {
      if (check.actions[i] == TUnitImportAction::Refuse) continue;
      const TUnitCsvRow& row = check.rows[i];
      // Filled by position, so the order must follow the fields of TUnitColumns.
      TUnitColumns unit{row.unitCode,          msg::kDefaultUnitCategory, row.monthlyRent,
                        row.serviceCharge,     row.openingMeter,          row.tenantName,
                        row.tenantPhone,       row.depositHeld,           row.openingBalance};
      // A column the file does not have leaves an existing unit's value as it is.
      if (TZidiQuery current = w.Query("SELECT * FROM units WHERE unit_code = :uc;", {{"uc", row.unitCode}});
          !current.Eof()) {
        // The file has no category column, so the default serves new units only. Rent needs no
        // such fallback, as its column is required.
        unit.category = current.Text("unit_category");
        if (!present(TUnitColumn::TenantName)) unit.tenantName = current.Text("tenant_name");
        if (!present(TUnitColumn::TenantPhone)) unit.tenantPhone = current.Text("tenant_phone");
        if (!present(TUnitColumn::ServiceCharge)) unit.garbageFee = current.Real("garbage_fee");
        if (!present(TUnitColumn::OpeningMeter)) unit.meterReading = current.Real("last_water_reading");
        if (!present(TUnitColumn::DepositHeld)) unit.depositHeld = current.Real("deposit_held");
        if (!present(TUnitColumn::OpeningBalance)) unit.balance = current.Real("balance_kes");
      }
      // An exception here leaves the lambda, and WriteAll undoes the rows saved before it.
      w.Execute(kSaveUnitSql, SaveUnitParams(unit, stamp));
    }
  });
  // The counts in check still describe the planned rows, though none was kept.
  if (error) {
    errorMessage = msg::UnitImportFailed(*error);
    return false;
  }
  return true;
}

}  // namespace kodiva
