#pragma once
// Statements on a unit shared by more than one ledger operation.

#include <cstdint>
#include <string>

#include "platform/sqlite.h"

namespace kodiva {

// Adds a unit, or replaces every column of the unit with the same code. The code is in its
// normal form and the figures already follow the rules of registering a unit.
struct TUnitColumns {
  std::string code, category;
  double monthlyRent = 0, garbageFee = 0, meterReading = 0;
  std::string tenantName, tenantPhone;
  double depositHeld = 0, balance = 0;
};

inline constexpr const char* kSaveUnitSql =
    "INSERT INTO units ( unit_code, unit_category, monthly_rent, garbage_fee, last_water_reading, "
    " tenant_name, tenant_phone, deposit_held, balance_kes, occupied, updated_at) VALUES ( :uc, :cat, :rnt, "
    ":grb, :mtr, :tnm, :tph, :dep, :bal, :occ, :ts) ON CONFLICT(unit_code) DO UPDATE SET "
    " unit_category=:cat, monthly_rent=:rnt, garbage_fee=:grb, last_water_reading=:mtr, "
    " tenant_name=:tnm, tenant_phone=:tph, deposit_held=:dep, balance_kes=:bal, "
    " occupied=:occ, updated_at=:ts;";

inline sql::Params SaveUnitParams(const TUnitColumns& u, const std::string& minuteStamp) {
  return {{"uc", u.code},
          {"cat", u.category},
          {"rnt", u.monthlyRent},
          {"grb", u.garbageFee},
          {"mtr", u.meterReading},
          {"tnm", u.tenantName},
          {"tph", u.tenantPhone},
          {"dep", u.depositHeld},
          {"bal", u.balance},
          {"occ", std::int64_t{u.tenantName.empty() ? 0 : 1}},
          {"ts", minuteStamp}};
}

// Ends a tenancy: tenant, phone, deposit and balance cleared; code, rent and meter kept.
inline std::string VacateUnitSql(std::int32_t unitId, const std::string& minuteStamp) {
  return "UPDATE units SET tenant_name='', tenant_phone='', deposit_held=0, balance_kes=0, occupied=0, "
         "updated_at='" + minuteStamp + "' WHERE id=" + std::to_string(unitId) + ";";
}

}  // namespace kodiva
