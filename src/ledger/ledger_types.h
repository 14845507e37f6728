#pragma once
// The ledger's plain records, shared by the ledger operations, the documents and the API.

#include <cstdint>
#include <string>
#include <vector>

#include "ledger/paybill_csv.h"

namespace kodiva {

// The property profile: the one row of property_settings.
struct TPropertySettings {
  std::string propertyName;
  std::string propertyType;
  std::string tagline;
  std::string locationLine;
  std::string phoneEmail;
  std::string landlordKraPin;
  std::string paybillDetails;
  double waterRate = 0;
  std::string receiptNote;
  std::string logoDataURI;
  std::string brandColor;
  std::string unitSingular;
  std::string unitPlural;
  std::string serviceLabel;
  std::string sign1Title;
  std::string sign2Title;
  std::string sign3Title;
};

// One receipt as stored in rent_receipts, plus its unit's code.
struct TRentReceiptRecord {
  std::int32_t id = 0;
  std::string receipt_no;
  std::int32_t unit_id = 0;
  std::string unit_code;
  std::string tenant_name;
  std::string payment_mode;
  std::string mpesa_code;
  double rent_paid_kes = 0;
  double utility_paid_kes = 0;
  double deposit_paid_kes = 0;
  double total_paid_kes = 0;
  double balance_after_kes = 0;
  std::string notes;
  std::string created_at;
};

// The headline figures of the property, cumulative over the whole ledger.
struct TPortfolioSummary {
  double totalCollectedKES = 0;
  double rentCollectedKES = 0;
  double waterGarbageCollectedKES = 0;
  double depositCollectedKES = 0;
  double kraMriTaxKES = 0;
  double netLandlordPayoutKES = 0;
  double totalArrearsKES = 0;
  double totalDepositsHeldKES = 0;
  double monthlyExpectedRentKES = 0;
  std::int32_t totalUnits = 0;
  std::int32_t occupiedUnits = 0;
  std::int32_t vacantUnits = 0;
  std::int32_t receiptCount = 0;
  std::int32_t unmatchedMpesaCount = 0;
  std::int32_t pendingSmsCount = 0;
  double totalExpensesKES = 0;
  double netLandlordIncomeKES = 0;
};

// What a Paybill import tells besides its counts.
struct TPaybillImportNotes {
  bool organisationStatement = false;
  std::vector<TSkippedStatementRow> skipped;
};

// One message of the SMS outbox.
struct TOutboxMessage {
  std::int64_t id = 0;
  std::string recipientPhone;
  std::string unitCode;
  std::string messageBody;
};

}  // namespace kodiva
