/*
 * Registers units and ends tenancies in the units table. Both operations check their input, build
 * a statement with the shared unit SQL and hand it to Write. On failure they return false with the
 * reason in errorMessage, which is cleared on entry.
 */
#include "common/text.h"
#include "ledger/amount_limits.h"
#include "ledger/codes.h"
#include "ledger/messages.h"
#include "ledger/money.h"
#include "ledger/stamp.h"
#include "ledger/unit_sql.h"
#include "ledger/zidi_db.h"

namespace kodiva {

// Saving a code that already exists overwrites that unit's tenant, deposit and balance too, so a
// caller editing one figure must pass the current values of the rest.
bool TZidiDB::SaveUnit(const std::string& unitCode, const std::string& category, double monthlyRent,
                       double garbageFee, double openingMeterReading, const std::string& tenantName,
                       const std::string& tenantPhone, double depositHeld, double openingBalance,
                       std::string& errorMessage) {
  errorMessage.clear();
  std::string code = NormalizeUnitCode(unitCode);
  if (code.empty()) {
    errorMessage = msg::kUnitCodeRequired;
    return false;
  }
  // Written as !(rent > 0) so that NaN, which fails every comparison, is refused along with zero
  // and negative rent.
  if (!(monthlyRent > 0) || !IsLedgerAmount(monthlyRent) || !IsLedgerAmount(garbageFee) ||
      !IsLedgerAmount(openingMeterReading) || !IsLedgerAmount(depositHeld) || !IsLedgerAmount(openingBalance)) {
    errorMessage = msg::kMonthlyRentRequired;
    return false;
  }
  if (garbageFee < 0) garbageFee = 0;
  if (openingMeterReading < 0) openingMeterReading = 0;
  if (depositHeld < 0) depositHeld = 0;
  std::string phone = NormalizePhone(tenantPhone);
  std::string name = Trim(tenantName);
  std::string cat = Trim(category);
  if (cat.empty()) cat = msg::kDefaultUnitCategory;

  // Occupancy follows from the trimmed name, so a name of spaces only saves the unit as vacant.
  WriteError error = Write(kSaveUnitSql, SaveUnitParams({code, cat, monthlyRent, garbageFee, openingMeterReading, name,
                                                        phone, depositHeld, openingBalance},
                                                       LedgerStampNow().minute));
  if (error) {
    errorMessage = *error;
    return false;
  }
  return true;
}

// The deposit and balance are wiped, so whatever a settlement needs from them must be read first.
bool TZidiDB::VacateUnit(std::int32_t unitId, std::string& errorMessage) {
  errorMessage.clear();
  if (unitId <= 0) {
    errorMessage = msg::kSelectValidUnit;
    return false;
  }
  WriteError error = Write(VacateUnitSql(unitId, LedgerStampNow().minute));
  if (error) {
    errorMessage = *error;
    return false;
  }
  return true;
}

}  // namespace kodiva
