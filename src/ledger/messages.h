#pragma once
// Every sentence the ledger says to the user, and every text it writes for a tenant, in one place.

#include <string>
#include <vector>

#include "ledger/money.h"

namespace kodiva::msg {

inline constexpr const char* kPropertyNameRequired = "Please enter the property, plot, or apartment name.";
// The limit is typed into the sentence, as it is in kMeterReadingOutOfRange and
// kSettleAmountOutOfRange. A change to the accepted range has to be made in these texts too.
inline constexpr const char* kWaterRateOutOfRange = "Please enter a water rate of at most KES 1,000,000,000,000.";

// A figure computed from the stored ones that no longer fits the ledger; nothing is written.
inline constexpr const char* kResultOutOfRange =
    "This change would take the account beyond what the ledger can hold; nothing was saved.";

// Units and tenancies.
inline constexpr const char* kUnitCodeRequired = "Please enter the House or Unit code (for example A1, B4, or SHOP-1).";
inline constexpr const char* kMonthlyRentRequired = "Please enter a monthly rent greater than KES 0.";
inline constexpr const char* kSelectValidUnit = "Please select a valid unit.";
inline constexpr const char* kDefaultUnitCategory = "1 Bedroom";

// Importing units and tenants from a file.
inline constexpr const char* kUnitImportColumns[8] = {"Unit Code",    "Tenant Name",           "Tenant Phone",
                                                      "Monthly Rent", "Service Charge",        "Opening Meter Reading",
                                                      "Deposit Held", "Opening Balance"};
// Builds a file holding just the header line, from "Unit Code,Tenant Name" through "Opening
// Balance", ended by CR LF. It reads kUnitImportColumns, so a column renamed there is renamed in
// the template.
inline std::string UnitImportTemplate() {
  std::string header;
  // The empty header marks the first column, which is why no comma leads the line.
  for (const char* column : kUnitImportColumns) header += (header.empty() ? "" : ",") + std::string(column);
  return header + "\r\n";
}
// Expects at least one name, since an empty list would leave the sentence without a subject. Two
// names give "Unit Code", "Monthly Rent" are missing; one name takes "is".
inline std::string UnitImportHeaderMissing(const std::vector<std::string>& missing) {
  std::string names;
  for (const std::string& m : missing) names += (names.empty() ? "\"" : ", \"") + m + "\"";
  // The list of expected columns is written out by hand in this sentence, so it must be kept in
  // step with kUnitImportColumns.
  return "The first line of the file must name its columns, and " + names +
         (missing.size() == 1 ? " is" : " are") +
         " missing. Expected columns: Unit Code, Tenant Name, Tenant Phone, Monthly Rent, Service Charge, "
         "Opening Meter Reading, Deposit Held, Opening Balance. Download the template to start from.";
}
// States a rule the import has to keep: an absent column must not overwrite what an existing unit
// already holds.
inline std::string UnitImportColumnAbsent(const std::string& column) {
  return "The column \"" + column + "\" is not in the file: new units take it empty or 0, existing units keep theirs.";
}
// The value stands in quotes so that stray spaces or an empty cell can be seen.
inline std::string UnitImportNotANumber(const std::string& column, const std::string& value) {
  return column + " \"" + value + "\" is not a number.";
}
// The line number is that of the code's first appearance and is printed unchanged, so it must be
// counted the way the user counts lines in the file.
inline std::string UnitImportCodeTwice(const std::string& code, int firstLine) {
  return "Unit code " + code + " is already on line " + std::to_string(firstLine) + " of this file.";
}
inline std::string UnitImportBadPhone(const std::string& phone) {
  return "Tenant phone \"" + phone + "\" is not a Kenyan mobile number (for example 0712 345 678).";
}
inline constexpr const char* kUnitImportTooLarge =
    "The file is larger than 4 MB. Split it into smaller files and import them one at a time.";
inline constexpr const char* kUnitImportNothingToWrite =
    "No row of this file can be imported. Correct the refused rows and check the file again.";
// Promises that no row was kept, so it fits only an import whose rows are written all or none. The
// database's message ends the sentence as it came.
inline std::string UnitImportFailed(const std::string& databaseMessage) {
  return "Nothing was imported, because the ledger refused a row: " + databaseMessage;
}

// Billing.
inline constexpr const char* kSelectUnitFirst = "Please select a house or unit first.";
inline constexpr const char* kMeterReadingOutOfRange = "Please enter a meter reading of at most 1,000,000,000,000.";

// Both readings are shown with one decimal, so 120 appears as 120.0.
inline std::string MeterBelowPrevious(double currentReading, double previousReading, const std::string& unitCode) {
  return "Current meter reading (" + FormatOneDecimal(currentReading) + ") cannot be lower than previous reading (" +
         FormatOneDecimal(previousReading) + ") for " + unitCode + ".";
}

// The unit word opens the sentence and is used as it is spelled in the argument.
inline std::string AlreadyBilled(const std::string& unitSingular, const std::string& unitCode,
                                 const std::string& month) {
  return unitSingular + " " + unitCode + " has already been billed for " + month + ".";
}

// The figures have no default values, so whoever fills the record must set each of them before it
// is used.
struct TBillStatement {
  std::string propertyName, unitSingular, unitCode, month;
  double rent, waterUnits, previousReading, currentReading, water;
  std::string serviceLabel;
  double service, total, newBalance;
  std::string paybillDetails;
};

// Adds nothing up: units, total and new balance must already agree when they arrive. Rent 8,000,
// readings 120 and 125.5, water 825 and service 200 give "Rent KES 8,000.00 + Water 5.5 units
// (120.0->125.5) KES 825.00", then the service charge and "= Month Bill KES 9,025.00" if the total
// passed in is 9,025.
inline std::string BillStatementSms(const TBillStatement& b) {
  return b.propertyName + " (" + b.unitSingular + " " + b.unitCode + " - " + b.month + "): Rent " + FormatKES(b.rent) +
         " + Water " + FormatOneDecimal(b.waterUnits) + " units (" + FormatOneDecimal(b.previousReading) + "->" +
         FormatOneDecimal(b.currentReading) + ") " + FormatKES(b.water) + " + " + b.serviceLabel + " " +
         FormatKES(b.service) + " = Month Bill " + FormatKES(b.total) + ". Total Due: " + FormatKES(b.newBalance) +
         ". " + b.paybillDetails;
}

// Receipts.
inline constexpr const char* kPaymentAmountRequired = "Please enter a payment amount greater than KES 0.";
inline constexpr const char* kMpesaCodeRequired =
    "Please enter the M-Pesa confirmation code so it cannot be recorded twice.";
inline constexpr const char* kRegisterUnitFirst = "Please register and select a house or unit first.";
inline constexpr const char* kPaybillPaymentMode = "M-Pesa Paybill";

// Names the earlier receipt so that the user can look up where the code was used.
inline std::string DuplicateMpesaCode(const std::string& code, const std::string& earlierReceiptNo) {
  return "DUPLICATE BLOCKED: M-Pesa code \"" + code + "\" was already receipted on " + earlierReceiptNo + "!";
}

// Keeps a text readable when the unit has no tenant name: for B4 it gives "Tenant (B4)".
inline std::string UnnamedTenant(const std::string& unitCode) { return "Tenant (" + unitCode + ")"; }

// An overpaid account shows its credit with a leading minus, as in "Updated Balance: -KES
// 1,500.00".
inline std::string ReceiptThankYouSms(const std::string& propertyName, double total, const std::string& unitSingular,
                                      const std::string& unitCode, const std::string& receiptNo, double balanceAfter,
                                      const std::string& tenantName) {
  return propertyName + ": Received " + FormatKES(total) + " for " + unitSingular + " " + unitCode + " (Receipt " +
         receiptNo + "). Updated Balance: " + FormatKES(balanceAfter) + ". Thank you " + tenantName + "!";
}

// Paybill statements.
inline constexpr const char* kPaybillTemplateHeader =
    "ReceiptNo,CompletionTime,SenderPhone,SenderName,AccountHouseNo,AmountKES";
inline constexpr const char* kUnmatchedRowRequired = "Please select an unmatched Paybill payment row first.";

inline std::string CsvFileNotFound(const std::string& path) { return "CSV file not found: " + path; }
inline std::string MatchedFromPaybillNote(const std::string& account) {
  return "Matched from Paybill CSV (" + account + ")";
}
// Reports a half-finished result. The receipt exists although the payment still looks unmatched,
// so the text says both, lest the same money be receipted again.
inline std::string PaybillRowNotMarked(const std::string& receiptNo, const std::string& databaseMessage) {
  return "Receipt " + receiptNo + " was saved, but the Paybill payment could not be marked as matched: " +
         databaseMessage;
}
inline std::string AssignedPaybillNote(const std::string& accountHint) { return "Assigned Paybill (" + accountHint + ")"; }

// The five quoted portal columns are the ones OrgStatementHeaderOf insists on. If that set
// changes, this text must follow.
inline constexpr const char* kStatementNotRecognised =
    "This file is not an M-Pesa Paybill statement. Use either the M-Pesa organisation portal statement, whose "
    "header row has \"Receipt No.\", \"Completion Time\", \"Details\", \"Transaction Status\" and \"Paid In\", "
    "or the Kodiva template with the columns ReceiptNo, CompletionTime, SenderPhone, SenderName, AccountHouseNo and "
    "AmountKES.";
// Why a transaction of the organisation statement is not imported.
inline std::string StatementRowNotCompleted(const std::string& status) {
  // A blank status is written as the bare word blank, while a real one is quoted: Not completed
  // (status "Failed").
  return "Not completed (status " + (status.empty() ? std::string("blank") : "\"" + status + "\"") + ").";
}
inline constexpr const char* kStatementRowNothingPaidIn =
    "Nothing paid in: a withdrawal, charge or transfer out.";
// For the reversing line itself; kStatementRowReversed is for the payment that such a line undoes.
inline constexpr const char* kStatementRowIsReversal = "A reversal entry, not a payment.";
inline constexpr const char* kStatementRowReversed = "Reversed: the payment was taken back.";

// Expenses and deposit settlements.
inline constexpr const char* kExpenseAmountRequired = "Please enter an expense amount greater than KES 0.";
// AddExpense stores this and the next two in the expense row when the field is blank. Rewording
// one changes new rows only, so older rows keep the former text.
inline constexpr const char* kDefaultExpenseCategory = "Other";
inline constexpr const char* kDefaultExpensePayee = "Zidi Maintenance Vendor";
inline constexpr const char* kDefaultExpensePaymentMode = "M-Pesa";
// Shown when neither the caller nor the unit looked up gave a house code.
inline constexpr const char* kSettleHouseRequired = "Please select a house or enter the house code to settle deposit.";
inline constexpr const char* kSettleAmountOutOfRange =
    "Please enter deposit, arrears and repair amounts of at most KES 1,000,000,000,000.";

// SettleDeposit stores this as the tenant name when none is known, for example "Outgoing Tenant
// (A1)".
inline std::string OutgoingTenant(const std::string& houseCode) { return "Outgoing Tenant (" + houseCode + ")"; }

}  // namespace kodiva::msg
