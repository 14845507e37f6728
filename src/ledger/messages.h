#pragma once
// Every sentence the ledger says to the user, and every text it writes for a tenant, in one place.

#include <string>

#include "ledger/money.h"

namespace kodiva::msg {

inline constexpr const char* kPropertyNameRequired = "Please enter the property, plot, or apartment name.";
inline constexpr const char* kWaterRateOutOfRange = "Please enter a water rate of at most KES 1,000,000,000,000.";

// A figure computed from the stored ones that no longer fits the ledger; nothing is written.
inline constexpr const char* kResultOutOfRange =
    "This change would take the account beyond what the ledger can hold; nothing was saved.";

// Units and tenancies.
inline constexpr const char* kUnitCodeRequired = "Please enter the House or Unit code (for example A1, B4, or SHOP-1).";
inline constexpr const char* kMonthlyRentRequired = "Please enter a monthly rent greater than KES 0.";
inline constexpr const char* kSelectValidUnit = "Please select a valid unit.";
inline constexpr const char* kDefaultUnitCategory = "1 Bedroom";

// Billing.
inline constexpr const char* kSelectUnitFirst = "Please select a house or unit first.";
inline constexpr const char* kMeterReadingOutOfRange = "Please enter a meter reading of at most 1,000,000,000,000.";

inline std::string MeterBelowPrevious(double currentReading, double previousReading, const std::string& unitCode) {
  return "Current meter reading (" + FormatOneDecimal(currentReading) + ") cannot be lower than previous reading (" +
         FormatOneDecimal(previousReading) + ") for " + unitCode + ".";
}

inline std::string AlreadyBilled(const std::string& unitSingular, const std::string& unitCode,
                                 const std::string& month) {
  return unitSingular + " " + unitCode + " has already been billed for " + month + ".";
}

struct TBillStatement {
  std::string propertyName, unitSingular, unitCode, month;
  double rent, waterUnits, previousReading, currentReading, water;
  std::string serviceLabel;
  double service, total, newBalance;
  std::string paybillDetails;
};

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

inline std::string DuplicateMpesaCode(const std::string& code, const std::string& earlierReceiptNo) {
  return "DUPLICATE BLOCKED: M-Pesa code \"" + code + "\" was already receipted on " + earlierReceiptNo + "!";
}

inline std::string UnnamedTenant(const std::string& unitCode) { return "Tenant (" + unitCode + ")"; }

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
inline std::string PaybillRowNotMarked(const std::string& receiptNo, const std::string& databaseMessage) {
  return "Receipt " + receiptNo + " was saved, but the Paybill payment could not be marked as matched: " +
         databaseMessage;
}
inline std::string AssignedPaybillNote(const std::string& accountHint) { return "Assigned Paybill (" + accountHint + ")"; }

// Expenses and deposit settlements.
inline constexpr const char* kExpenseAmountRequired = "Please enter an expense amount greater than KES 0.";
inline constexpr const char* kDefaultExpenseCategory = "Other";
inline constexpr const char* kDefaultExpensePayee = "Zidi Maintenance Vendor";
inline constexpr const char* kDefaultExpensePaymentMode = "M-Pesa";
inline constexpr const char* kSettleHouseRequired = "Please select a house or enter the house code to settle deposit.";
inline constexpr const char* kSettleAmountOutOfRange =
    "Please enter deposit, arrears and repair amounts of at most KES 1,000,000,000,000.";

inline std::string OutgoingTenant(const std::string& houseCode) { return "Outgoing Tenant (" + houseCode + ")"; }

}  // namespace kodiva::msg
