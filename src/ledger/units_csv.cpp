/*
 * Turns the text of a unit list in CSV form into rows ready for import, without touching the
 * database. Columns are found by header name, so their order is free, and a header without the
 * unit code or monthly rent stops the read with csv.error. Later faults are noted in the row's own
 * refusal and reading goes on, so a caller must check each row's refusal before saving it.
 */
#include "ledger/units_csv.h"

#include <charconv>
#include <cmath>
#include <map>

#include "common/text.h"
#include "ledger/codes.h"
#include "ledger/messages.h"
#include "ledger/money.h"
#include "ledger/paybill_csv.h"

namespace kodiva {

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::size_t kKenyanMobileDigits = 12;  // 254 and nine digits

// Makes header matching ignore case, spaces and tabs: "Monthly Rent" and "MONTHLYRENT" both become
// "monthlyrent".
std::string HeaderKey(std::string_view name) {
  std::string key;
  for (char c : ToLower(Trim(name)))
    if (c != ' ' && c != '\t') key += c;
  return key;
}

// Expects a number already put through NormalizePhone. 254712345678 passes, while 254201234567
// fails on its fourth digit. The length is tested first, which keeps the index 3 in range.
bool IsKenyanMobile(const std::string& normalPhone) {
  return normalPhone.size() == kKenyanMobileDigits && normalPhone.starts_with("254") &&
         (normalPhone[3] == '7' || normalPhone[3] == '1');
}

}  // namespace

// Accepts thousands commas and a leading plus, which from_chars itself would reject: "+12,500.50"
// gives 12500.5. Requiring the parse to reach the end refuses "500 KES", and also "1e5", because
// the fixed format stops at the "e". The isfinite test is needed because from_chars reads "inf"
// and "nan" as numbers.
std::optional<double> ParseImportNumber(std::string_view text) {
  std::string plain;
  for (char c : Trim(text))
    if (c != ',') plain += c;
  std::string_view digits = plain;
  if (digits.starts_with('+')) digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  double value = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, std::chars_format::fixed);
  if (ec != std::errc() || end != digits.data() + digits.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

TUnitCsv ReadUnitsCsv(std::string_view text) {
  TUnitCsv csv;
  // Left in place, the mark would become part of the first header name and that column would not
  // be found.
  if (text.starts_with(kUtf8Bom)) text.remove_prefix(kUtf8Bom.size());
  std::vector<std::string> lines = SplitStatementLines(text);

  std::size_t headerLine = 0;
  while (headerLine < lines.size() && Trim(lines[headerLine]).empty()) ++headerLine;
  // Maps each TUnitColumn value to its field position, with -1 for a column not in the header. If
  // a name appears twice, the leftmost one counts.
  std::vector<int> columnIndex(kUnitColumnCount, -1);
  if (headerLine < lines.size()) {
    std::vector<std::string> names = SplitCsvFields(lines[headerLine]);
    for (std::size_t f = 0; f < names.size(); ++f)
      for (int c = 0; c < kUnitColumnCount; ++c)
        if (columnIndex[c] < 0 && HeaderKey(names[f]) == HeaderKey(msg::kUnitImportColumns[c]))
          columnIndex[c] = static_cast<int>(f);
  }
  std::vector<std::string> missingRequired;
  for (TUnitColumn required : {TUnitColumn::UnitCode, TUnitColumn::MonthlyRent})
    if (columnIndex[static_cast<int>(required)] < 0) missingRequired.push_back(msg::kUnitImportColumns[static_cast<int>(required)]);
  if (!missingRequired.empty()) {
    csv.error = msg::UnitImportHeaderMissing(missingRequired);
    return csv;
  }
  for (int c = 0; c < kUnitColumnCount; ++c) {
    // Lets the caller tell an absent column from an empty cell, since both leave the same default
    // in the row.
    csv.present.push_back(columnIndex[c] >= 0);
    if (columnIndex[c] < 0) csv.missingColumns.push_back(msg::kUnitImportColumns[c]);
  }

  std::map<std::string, int> firstLineOfCode;
  for (std::size_t i = headerLine + 1; i < lines.size(); ++i) {
    if (Trim(lines[i]).empty()) continue;
    std::vector<std::string> fields = SplitCsvFields(lines[i]);
    // A line may have fewer fields than the header; cells past its end read as empty.
    auto cell = [&](TUnitColumn column) {
      int index = columnIndex[static_cast<int>(column)];
      return index < 0 || static_cast<std::size_t>(index) >= fields.size() ? std::string()
                                                                              : Trim(fields[static_cast<std::size_t>(index)]);
    };
    bool blank = true;
    for (const std::string& f : fields) blank = blank && Trim(f).empty();
    if (blank) continue;  // a spreadsheet's row of empty cells

    TUnitCsvRow row;
    row.line = static_cast<int>(i + 1);
    row.unitCode = NormalizeUnitCode(cell(TUnitColumn::UnitCode));
    row.tenantName = cell(TUnitColumn::TenantName);
    std::string phoneText = cell(TUnitColumn::TenantPhone);
    row.tenantPhone = NormalizePhone(phoneText);

    // An amount cell left empty is 0; one holding something else than a number refuses the row.
    auto amount = [&](TUnitColumn column, double& into) {
      std::string value = cell(column);
      if (value.empty()) return true;
      std::optional<double> number = ParseImportNumber(value);
      if (!number) {
        // Keeps the first bad amount's message when several cells in the row are wrong.
        if (row.refusal.empty()) row.refusal = msg::UnitImportNotANumber(msg::kUnitImportColumns[static_cast<int>(column)], value);
        return false;
      }
      into = *number;
      return true;
    };
    amount(TUnitColumn::MonthlyRent, row.monthlyRent);
    amount(TUnitColumn::ServiceCharge, row.serviceCharge);
    amount(TUnitColumn::OpeningMeter, row.openingMeter);
    amount(TUnitColumn::DepositHeld, row.depositHeld);
    amount(TUnitColumn::OpeningBalance, row.openingBalance);

    if (row.unitCode.empty()) {
      row.refusal = msg::kUnitCodeRequired;
    } else if (auto seen = firstLineOfCode.find(row.unitCode); seen != firstLineOfCode.end()) {
      row.refusal = msg::UnitImportCodeTwice(row.unitCode, seen->second);
    } else if (row.refusal.empty() && !(row.monthlyRent > 0)) {
      row.refusal = msg::kMonthlyRentRequired;
    } else if (row.refusal.empty() && !phoneText.empty() && !IsKenyanMobile(row.tenantPhone)) {
      row.refusal = msg::UnitImportBadPhone(phoneText);
    }
    // Refused rows claim their code too, so a later row with the same code is refused even if the
    // first was. A third occurrence still points to the first line, because emplace does not
    // overwrite.
    if (!row.unitCode.empty()) firstLineOfCode.emplace(row.unitCode, row.line);
    // The same quiet rules as registering a unit by hand.
    if (row.serviceCharge < 0) row.serviceCharge = 0;
    if (row.openingMeter < 0) row.openingMeter = 0;
    if (row.depositHeld < 0) row.depositHeld = 0;
    // Refused rows are added as well, and a negative opening balance keeps its sign.
    csv.rows.push_back(std::move(row));
  }
  return csv;
}

}  // namespace kodiva
