#include "common/text.h"
#include "ledger/amount_limits.h"
#include "ledger/codes.h"
#include "ledger/messages.h"
#include "ledger/money.h"
#include "ledger/stamp.h"
#include "ledger/unit_sql.h"
#include "ledger/zidi_db.h"

namespace kodiva {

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

  WriteError error = Write(
      "INSERT INTO units ( unit_code, unit_category, monthly_rent, garbage_fee, last_water_reading, "
      " tenant_name, tenant_phone, deposit_held, balance_kes, occupied, updated_at) VALUES ( :uc, :cat, :rnt, "
      ":grb, :mtr, :tnm, :tph, :dep, :bal, :occ, :ts) ON CONFLICT(unit_code) DO UPDATE SET "
      " unit_category=:cat, monthly_rent=:rnt, garbage_fee=:grb, last_water_reading=:mtr, "
      " tenant_name=:tnm, tenant_phone=:tph, deposit_held=:dep, balance_kes=:bal, "
      " occupied=:occ, updated_at=:ts;",
      {{"uc", code},
       {"cat", cat},
       {"rnt", monthlyRent},
       {"grb", garbageFee},
       {"mtr", openingMeterReading},
       {"tnm", name},
       {"tph", phone},
       {"dep", depositHeld},
       {"bal", openingBalance},
       {"occ", std::int64_t{name.empty() ? 0 : 1}},
       {"ts", LedgerStampNow().minute}});
  if (error) {
    errorMessage = *error;
    return false;
  }
  return true;
}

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
