/*
 * Records payments as numbered receipts and reads a receipt back by its number. A payment passes
 * through checks on its parts, its code and its unit before one write transaction adds the
 * receipt, updates the unit's balance and deposit, and queues a thank-you message. The checking
 * and writing steps are separate, so the statement import can do its own lookups and call the
 * writer directly. Refusals come back as false with a message, and the caller's receipt is left
 * empty.
 */
#include <cstdio>
#include <optional>

#include "common/text.h"
#include "ledger/amount_limits.h"
#include "ledger/messages.h"
#include "ledger/money.h"
#include "ledger/stamp.h"
#include "ledger/zidi_db.h"

namespace kodiva {

namespace {

// One more than the highest id, or 1 in an empty table. The year plays no part, so numbering does
// not restart in January.
constexpr const char* kNextSequenceSql = "SELECT COALESCE(MAX(id), 0) + 1 AS nxt FROM rent_receipts;";

// Pads the sequence to at least four digits: 7 in 2024 gives "RNT-2024-0007", and 12345 keeps all
// five digits.
std::string ReceiptNo(const std::string& year, std::int64_t sequence) {
  std::string number = std::to_string(sequence);
  if (number.size() < 4) number.insert(0, 4 - number.size(), '0');
  return "RNT-" + year + "-" + number;
}

}  // namespace

// A preview that reserves nothing. WritePayment works the number out again, so another receipt
// recorded first will take this one.
std::string TZidiDB::NextReceiptNo() {
  std::int64_t next = NewQuery(kNextSequenceSql).Int("nxt");
  return ReceiptNo(LedgerStampNow().year, next);
}

// Changes the parts in place: 5000, -200 and 0 become 5000, 0 and 0, with a total of 5000. Callers
// must go on with the changed values, so that the parts they store add up to the total.
bool TZidiDB::CheckPaymentParts(double& rentPart, double& utilityPart, double& depositPart, double& total,
                               std::string& errorMessage) {
  if (!IsLedgerAmount(rentPart) || !IsLedgerAmount(utilityPart) || !IsLedgerAmount(depositPart)) {
    errorMessage = msg::kPaymentAmountRequired;
    return false;
  }
  if (rentPart < 0) rentPart = 0;
  if (utilityPart < 0) utilityPart = 0;
  if (depositPart < 0) depositPart = 0;
  total = rentPart + utilityPart + depositPart;
  // The limit lies just under one cent, so 0.01 passes despite rounding in the sum while 0.005 is
  // refused.
  if (!(total > 0.009)) {  // also refuses parts that are not numbers
    errorMessage = msg::kPaymentAmountRequired;
    return false;
  }
  return true;
}

// The query must stand on a row and have selected all the columns read here, which is why its
// callers select every column of units.
TZidiDB::TPayingUnit TZidiDB::PayingUnitOf(const TZidiQuery& row) {
  TPayingUnit unit;
  unit.id = static_cast<std::int32_t>(row.Int("id"));
  unit.unitCode = row.Text("unit_code");
  unit.tenantName = row.Text("tenant_name");
  unit.phone = row.Text("tenant_phone");
  unit.balance = row.Real("balance_kes");
  unit.depositHeld = row.Real("deposit_held");
  unit.monthlyRent = row.Real("monthly_rent");
  return unit;
}

std::optional<TZidiDB::TPayingUnit> TZidiDB::ReadPayingUnit(std::int32_t unitId) {
  TZidiQuery unit = NewQuery("SELECT * FROM units WHERE id = :id;", {{"id", std::int64_t{unitId}}});
  if (unit.Eof()) return std::nullopt;
  return PayingUnitOf(unit);
}

// Checks the amounts, the code and the unit in turn, and writes nothing until all have passed.
bool TZidiDB::RecordPayment(std::int32_t unitId, const std::string& paymentMode, const std::string& mpesaCode,
                            double rentPart, double utilityPart, double depositPart, const std::string& notes,
                            TRentReceiptRecord& receipt, std::string& errorMessage) {
  receipt = TRentReceiptRecord{};
  errorMessage.clear();
  double total = 0;
  if (!CheckPaymentParts(rentPart, utilityPart, depositPart, total, errorMessage)) return false;
  // Same form as the import gives its codes, so one code typed in either case is found as a
  // duplicate.
  std::string code = ToUpper(Trim(mpesaCode));
  if (code.empty() && EqualsNoCase(paymentMode, msg::kPaybillPaymentMode)) {
    errorMessage = msg::kMpesaCodeRequired;
    return false;
  }
  // Payments without a code are not compared, so they never count as duplicates of each other.
  // Only receipts are searched, not parked statement rows: AssignUnmatched records a payment whose
  // code is still parked.
  if (!code.empty()) {
    TZidiQuery earlier =
        NewQuery("SELECT receipt_no FROM rent_receipts WHERE mpesa_code = :c LIMIT 1;", {{"c", code}});
    if (!earlier.Eof()) {
      errorMessage = msg::DuplicateMpesaCode(code, earlier.Text("receipt_no"));
      return false;
    }
  }
  std::optional<TPayingUnit> unit = ReadPayingUnit(unitId);
  if (!unit) {
    errorMessage = msg::kRegisterUnitFirst;
    return false;
  }
  return WritePayment(*unit, paymentMode, code, rentPart, utilityPart, depositPart, total, notes, receipt,
                      errorMessage);
}

// Expects parts and total from CheckPaymentParts, a code already trimmed, in upper case and
// checked for duplicates, and a unit just read. None of this is checked again here.
bool TZidiDB::WritePayment(const TPayingUnit& unit, const std::string& paymentMode, const std::string& code,
                           double rentPart, double utilityPart, double depositPart, double total,
                           const std::string& notes, TRentReceiptRecord& receipt, std::string& errorMessage) {
  receipt = TRentReceiptRecord{};
  errorMessage.clear();
  const std::int32_t unitId = unit.id;
  const std::string& unitCode = unit.unitCode;
  const std::string& phone = unit.phone;
  std::string name = Trim(unit.tenantName);
  if (name.empty()) name = msg::UnnamedTenant(unitCode);
  // Rent and utility reduce the balance; a deposit only raises the deposit held. From a balance of
  // 12000, rent 10000, utility 500 and deposit 3000 leave 1500 owing. Paying more than is owed
  // makes the balance negative.
  double balanceAfter = unit.balance - (rentPart + utilityPart);
  double newDeposit = unit.depositHeld + depositPart;
  if (!AllFinite(balanceAfter, newDeposit)) {
    errorMessage = msg::kResultOutOfRange;
    return false;
  }
  const TPropertySettings& profile = Profile();
  // One stamp serves the receipt number's year, the receipt and the unit, so they cannot disagree
  // around midnight.
  TLedgerStamp now = LedgerStampNow();

  // Filled separately and handed to the caller only after the commit, so a failed write never
  // shows a receipt that does not exist.
  TRentReceiptRecord record;
  record.unit_id = unitId;
  record.unit_code = unitCode;
  record.tenant_name = name;
  record.payment_mode = paymentMode;
  record.mpesa_code = code;
  record.rent_paid_kes = rentPart;
  record.utility_paid_kes = utilityPart;
  record.deposit_paid_kes = depositPart;
  record.total_paid_kes = total;
  record.balance_after_kes = balanceAfter;
  record.notes = Trim(notes);
  record.created_at = now.seconds;

  WriteError error = WriteAll([&](TZidiWrite& w) {
    // Numbered inside the write transaction, which holds the database's write lock, so no
    // other writer can take the same number between reading it and inserting it.
    record.receipt_no = ReceiptNo(now.year, w.Query(kNextSequenceSql).Int("nxt"));
    // An empty code is stored as null, which no search by code can match.
    w.Execute(
        "INSERT INTO rent_receipts ( receipt_no, unit_id, tenant_name, payment_mode, mpesa_code, "
        " rent_paid_kes, utility_paid_kes, deposit_paid_kes, total_paid_kes, "
        " balance_after_kes, notes, created_at) VALUES ( :rno, :uid, :tnm, :pm, :mpc, :rk, :uk, :dk, :tot, "
        ":bal, :nt, :ts);",
        {{"rno", record.receipt_no},
         {"uid", std::int64_t{unitId}},
         {"tnm", record.tenant_name},
         {"pm", record.payment_mode},
         {"mpc", code.empty() ? sql::Value(nullptr) : sql::Value(code)},
         {"rk", rentPart},
         {"uk", utilityPart},
         {"dk", depositPart},
         {"tot", total},
         {"bal", balanceAfter},
         {"nt", record.notes},
         {"ts", record.created_at}});
    // Stores figures worked out from the unit passed in rather than adjusting the row, so that
    // unit must reflect every earlier payment. The import reads it anew for each statement row for
    // this reason.
    w.Execute("UPDATE units SET balance_kes = :bal, deposit_held = :dep, updated_at = :ts WHERE id = :uid;",
              {{"bal", balanceAfter}, {"dep", newDeposit}, {"ts", now.minute}, {"uid", std::int64_t{unitId}}});
    // A unit without a phone gets its receipt but no message. Queuing inside the transaction means
    // a receipt that is undone leaves no message behind.
    if (!phone.empty()) {
      w.Execute(
          "INSERT INTO sms_outbox (recipient_phone, unit_code, message_body, category, status, created_at) "
          "VALUES (:ph, :uc, :msg, 'RECEIPT', 'QUEUED', :ts);",
          {{"ph", phone},
           {"uc", unitCode},
           {"msg", msg::ReceiptThankYouSms(profile.propertyName, total, profile.unitSingular, unitCode,
                                           record.receipt_no, balanceAfter, name)},
           {"ts", record.created_at}});
    }
  });
  if (error) {
    errorMessage = *error;
    return false;
  }
  receipt = std::move(record);
  return true;
}

// The unit code is taken from the units table, so it is the unit's present code, and a receipt
// whose unit row no longer exists is not found. The number is trimmed but must otherwise match
// exactly.
bool TZidiDB::GetReceipt(const std::string& receiptNo, TRentReceiptRecord& receipt) {
  receipt = TRentReceiptRecord{};
  TZidiQuery q = NewQuery(
      "SELECT r.*, u.unit_code FROM rent_receipts r JOIN units u ON u.id = r.unit_id "
      "WHERE r.receipt_no = :rno LIMIT 1;",
      {{"rno", Trim(receiptNo)}});
  if (q.Eof()) return false;
  receipt.id = static_cast<std::int32_t>(q.Int("id"));
  receipt.receipt_no = q.Text("receipt_no");
  receipt.unit_id = static_cast<std::int32_t>(q.Int("unit_id"));
  receipt.unit_code = q.Text("unit_code");
  receipt.tenant_name = q.Text("tenant_name");
  receipt.payment_mode = q.Text("payment_mode");
  receipt.mpesa_code = q.Text("mpesa_code");
  receipt.rent_paid_kes = q.Real("rent_paid_kes");
  receipt.utility_paid_kes = q.Real("utility_paid_kes");
  receipt.deposit_paid_kes = q.Real("deposit_paid_kes");
  receipt.total_paid_kes = q.Real("total_paid_kes");
  receipt.balance_after_kes = q.Real("balance_after_kes");
  receipt.notes = q.Text("notes");
  receipt.created_at = q.Text("created_at");
  return true;
}

}  // namespace kodiva
