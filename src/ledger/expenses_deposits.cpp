/*
 * Records two ledger events: an expense, and the settlement of a departing tenant's deposit
 * together with the change to the unit. Both methods reset their output parameters, fill blanks
 * with defaults, refuse bad amounts, and only then open a transaction through WriteAll. The new
 * row's id leaves the callback in a local and reaches the caller only once WriteAll reports no
 * error, so a failed call leaves zeros and a message. House codes are brought to the normal form
 * before they are stored or looked up.
 */
#include "common/text.h"
#include "ledger/amount_limits.h"
#include "ledger/codes.h"
#include "ledger/messages.h"
#include "ledger/stamp.h"
#include "ledger/unit_sql.h"
#include "ledger/zidi_db.h"

namespace kodiva {

namespace {
// Text of spaces alone counts as blank here, so it takes the fallback as well.
std::string OrDefault(const std::string& text, const char* fallback) {
  std::string trimmed = Trim(text);
  return trimmed.empty() ? std::string(fallback) : trimmed;
}
}  // namespace

bool TZidiDB::AddExpense(const std::string& expenseDate, const std::string& category, const std::string& houseCode,
                         const std::string& payee, double amount, const std::string& paymentMode,
                         const std::string& notes, std::int32_t& expenseId, std::string& errorMessage) {
  expenseId = 0;
  errorMessage.clear();
  // Written as a negated comparison because NaN fails every comparison. The 0.009 bound turns away
  // 0 and fractions of a cent, while 0.01 passes.
  if (!(amount > 0.009) || !IsLedgerAmount(amount)) {  // also refuses an amount that is not a number
    errorMessage = msg::kExpenseAmountRequired;
    return false;
  }
  std::string date = Trim(expenseDate);
  if (date.empty()) date = LedgerStampNow().date;
  std::string house = Trim(houseCode);
  // An expense may have no house: blank stays blank and is stored that way.
  if (!house.empty()) house = NormalizeUnitCode(house);

  std::int64_t newId = 0;
  WriteError error = WriteAll([&](TZidiWrite& w) {
    w.Execute(
        "INSERT INTO zidi_expenses ( expense_date, category, house_code, payee, amount_kes, payment_mode, notes) "
        "VALUES ( :edate, :cat, :hcode, :payee, :amt, :pmode, :notes);",
        {{"edate", date},
         {"cat", OrDefault(category, msg::kDefaultExpenseCategory)},
         {"hcode", house},
         {"payee", OrDefault(payee, msg::kDefaultExpensePayee)},
         {"amt", amount},
         {"pmode", OrDefault(paymentMode, msg::kDefaultExpensePaymentMode)},
         {"notes", Trim(notes)}});
    newId = w.LastInsertRowId();
  });
  if (error) {
    errorMessage = *error;
    return false;
  }
  expenseId = static_cast<std::int32_t>(newId);
  return true;
}

// Settles in three steps: read the unit for whatever the caller left out, compute the refund, then
// write the settlement and the unit change together. With 10,000 held, 2,500 arrears and 1,000
// repairs the refund is 6,500.
bool TZidiDB::SettleDeposit(const std::string& settleDate, std::int32_t unitId, const std::string& houseCode,
                            const std::string& tenantName, double depositHeld, double arrearsDeducted,
                            double repairDeducted, bool depositGiven, bool arrearsGiven, const std::string& notes,
                            bool markVacant, double& netRefund, std::int32_t& settlementId,
                            std::string& errorMessage) {
  netRefund = 0;
  settlementId = 0;
  errorMessage.clear();
  TLedgerStamp now = LedgerStampNow();
  std::string date = Trim(settleDate);
  if (date.empty()) date = now.date;
  std::string house = NormalizeUnitCode(houseCode);
  std::string name = Trim(tenantName);
  std::int64_t uid = unitId;  // kept when no unit is found
  // These stay 0 when no unit is found, so amounts not given then count as 0.
  double unitDeposit = 0, unitBalance = 0;

  // Fills only blanks: a house or name from the caller wins over the unit's own.
  auto readUnit = [&](TZidiQuery unit) {
    if (unit.Eof()) return false;
    uid = unit.Int("id");
    if (house.empty()) house = unit.Text("unit_code");
    if (name.empty()) name = unit.Text("tenant_name");
    unitDeposit = unit.Real("deposit_held");
    unitBalance = unit.Real("balance_kes");
    return true;
  };
  // A given id is the unit meant: an id that names no unit settles no unit, even when the house
  // code would name one.
  if (unitId > 0)
    readUnit(NewQuery("SELECT * FROM units WHERE id = :uid LIMIT 1;", {{"uid", std::int64_t{unitId}}}));
  else if (!house.empty())
    readUnit(NewQuery("SELECT * FROM units WHERE unit_code = :uc LIMIT 1;", {{"uc", house}}));

  // Checked after the lookup, because a unit id alone can supply the house code.
  if (house.empty()) {
    errorMessage = msg::kSettleHouseRequired;
    return false;
  }
  if ((depositGiven && !IsLedgerAmount(depositHeld)) || (arrearsGiven && !IsLedgerAmount(arrearsDeducted)) ||
      !IsLedgerAmount(repairDeducted)) {
    errorMessage = msg::kSettleAmountOutOfRange;
    return false;
  }
  if (name.empty()) name = msg::OutgoingTenant(house);
  if (!depositGiven) depositHeld = unitDeposit;
  // A tenant in credit owes nothing: a balance of -500 gives arrears of 0, not a negative
  // deduction.
  if (!arrearsGiven) arrearsDeducted = unitBalance > 0 ? unitBalance : 0;
  if (depositHeld < 0) depositHeld = 0;
  if (arrearsDeducted < 0) arrearsDeducted = 0;
  if (repairDeducted < 0) repairDeducted = 0;
  // Kept below zero on purpose of the record: 5,000 held less 7,000 arrears and 500 repairs is
  // stored as -2,500.
  double net = depositHeld - arrearsDeducted - repairDeducted;  // negative: deductions exceed the deposit
  // The second value is the balance the UPDATE below would leave, so an overflow is refused before
  // anything is written.
  if (!AllFinite(net, unitBalance - arrearsDeducted)) {
    errorMessage = msg::kResultOutOfRange;
    return false;
  }

  std::int64_t newId = 0;
  WriteError error = WriteAll([&](TZidiWrite& w) {
    w.Execute(
        "INSERT INTO deposit_settlements ( settle_date, unit_id, house_code, tenant_name, deposit_held_kes, "
        " arrears_deducted_kes, repair_deducted_kes, net_refund_kes, notes) VALUES ( :sdate, :uid, :hcode, :tname, "
        ":dep, :arr, :rep, :net, :notes);",
        {{"sdate", date},
         {"uid", uid},
         {"hcode", house},
         {"tname", name},
         {"dep", depositHeld},
         {"arr", arrearsDeducted},
         {"rep", repairDeducted},
         {"net", net},
         {"notes", Trim(notes)}});
    // Read straight after the INSERT, before the unit statements run.
    newId = w.LastInsertRowId();
    // With no unit behind the house code, the settlement is stored alone.
    if (uid <= 0) return;
    // Vacating belongs to the same transaction: a settlement never stands without its unit change.
    if (markVacant)
      w.Execute(VacateUnitSql(static_cast<std::int32_t>(uid), now.minute));
    else
      w.Execute(
          "UPDATE units SET deposit_held = 0, balance_kes = balance_kes - :arr, updated_at = :ts WHERE id = :uid;",
          {{"arr", arrearsDeducted}, {"ts", now.minute}, {"uid", uid}});
  });
  if (error) {
    errorMessage = *error;
    return false;
  }
  netRefund = net;
  settlementId = static_cast<std::int32_t>(newId);
  return true;
}

}  // namespace kodiva
