#pragma once
// Statements on a unit shared by more than one ledger operation.

#include <cstdint>
#include <string>

namespace kodiva {

// Ends a tenancy: tenant, phone, deposit and balance cleared; code, rent and meter kept.
inline std::string VacateUnitSql(std::int32_t unitId, const std::string& minuteStamp) {
  return "UPDATE units SET tenant_name='', tenant_phone='', deposit_held=0, balance_kes=0, occupied=0, "
         "updated_at='" + minuteStamp + "' WHERE id=" + std::to_string(unitId) + ";";
}

}  // namespace kodiva
