#pragma once
// Reading a units-and-tenants file for a bulk import: pure text rules, no database. Columns are
// found by their header names in any order, case and spacing ignored; each row is checked with
// the rules of registering a unit, plus the checks a typed file needs (numbers that are not
// numbers, a phone that is not a Kenyan mobile, a code twice in the file).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kodiva {

// The columns in template order; unit code and monthly rent must be present.
enum class TUnitColumn { UnitCode, TenantName, TenantPhone, MonthlyRent, ServiceCharge, OpeningMeter, DepositHeld,
                         OpeningBalance };
inline constexpr int kUnitColumnCount = 8;

struct TUnitCsvRow {
  int line = 0;  // 1-based line of the file
  std::string unitCode;  // normal form
  std::string tenantName, tenantPhone;  // trimmed; phone in its normal form
  double monthlyRent = 0, serviceCharge = 0, openingMeter = 0, depositHeld = 0, openingBalance = 0;
  std::string refusal;  // empty when the row may be written
};

struct TUnitCsv {
  std::string error;                     // the whole file refused; nothing else is set
  std::vector<bool> present;             // per column, by TUnitColumn
  std::vector<std::string> missingColumns;  // optional columns absent from the header, by their template names
  std::vector<TUnitCsvRow> rows;
};

TUnitCsv ReadUnitsCsv(std::string_view text);

// "5,000.00", "-300", " 12 " are numbers; "", "abc", "12abc" are not.
std::optional<double> ParseImportNumber(std::string_view text);

}  // namespace kodiva
