/*
 * Exercises three write paths of the ledger: recording an expense, settling a tenant's deposit and
 * dispatching the SMS outbox. Settlement gets the most cases, because it both adds a
 * deposit_settlements row and changes the unit, and its figures may come from the caller or from
 * the unit itself. A parameterised suite works through the arithmetic, and separate tests cover
 * house codes and ids without a unit, blank codes and a failure halfway. Output arguments often
 * start at odd values, so that a refusal has to reset them to pass.
 */
#include "ledger/messages.h"
#include "ledger_fixture.h"

namespace kodiva {
namespace {

using ExpensesTest = testing::LedgerTest;

TEST_F(ExpensesTest, DefaultsFillEveryBlankField) {
  std::int32_t id = 0;
  std::string error;
  // Fields holding just spaces count as blank too, as the category and the notes show here.
  ASSERT_TRUE(db_.AddExpense("", " ", "", "", 2500, "", "  ", id, error)) << error;
  EXPECT_GT(id, 0);
  auto e = db_.NewQuery("SELECT * FROM zidi_expenses WHERE id = :id;", {{"id", std::int64_t{id}}});
  EXPECT_EQ(e.Text("expense_date"), "2025-03-15");
  EXPECT_EQ(e.Text("category"), "Other");
  EXPECT_EQ(e.Text("house_code"), "");
  EXPECT_EQ(e.Text("payee"), "Zidi Maintenance Vendor");
  EXPECT_EQ(e.Real("amount_kes"), 2500);
  EXPECT_EQ(e.Text("payment_mode"), "M-Pesa");
  EXPECT_EQ(e.Text("notes"), "");

  std::int32_t second = 0;
  // The house code is brought to the form units use: trimmed, upper-cased and without its hse
  // prefix, so the expense can be matched with unit B2.
  ASSERT_TRUE(db_.AddExpense("2025-02-01", "Repairs", " hse b2 ", " Fundi ", 800, "Cash", " tap ", second, error));
  EXPECT_EQ(second, id + 1);
  auto f = db_.NewQuery("SELECT * FROM zidi_expenses WHERE id = :id;", {{"id", std::int64_t{second}}});
  EXPECT_EQ(f.Text("house_code"), "B2");
  EXPECT_EQ(f.Text("payee"), "Fundi");
  EXPECT_EQ(f.Text("notes"), "tap");
}

TEST_F(ExpensesTest, AmountsOfACentOrLessAreRefused) {
  std::string before = Snapshot();
  // NaN compares false with everything, so a plain test for amounts that are too small would let
  // it through; it has to be refused like the others.
  for (double amount : {0.0, 0.009, -100.0, std::nan("")}) {
    std::int32_t id = 7;
    std::string error;
    EXPECT_FALSE(db_.AddExpense("", "", "", "", amount, "", "", id, error)) << amount;
    EXPECT_EQ(error, msg::kExpenseAmountRequired);
    EXPECT_EQ(id, 0);
  }
  EXPECT_EQ(Snapshot(), before);
}

struct SettleCase {
  const char* name;
  double balance;
  // The two flags decide whose figure counts: when set, the deposit or arrears passed in is used,
  // even if it is 0; when clear, the unit's own deposit or balance is used.
  bool depositGiven;
  double deposit;
  bool arrearsGiven;
  double arrears;
  double repairs;
  bool markVacant;
  // What the settlement row must hold. The refund is the recorded deposit less recorded arrears
  // and repairs, and may be negative.
  double recordedDeposit, recordedArrears, refund;
  // What the unit must hold afterwards: its balance less the arrears deducted, and a deposit of 0
  // whatever sum was settled.
  double balanceAfter, depositAfter;
  bool stillOccupied;
};

class SettleDepositTest : public testing::LedgerTest, public ::testing::WithParamInterface<SettleCase> {};

TEST_P(SettleDepositTest, RecordsTheSettlementAndMovesTheUnit) {
  const SettleCase& c = GetParam();
  // The unit holds a deposit of 10,000 in each case; only its balance varies.
  std::int32_t a1 = AddUnit("A1", 10000, "Jane Wanjiku", "0712345678", c.balance, 10000);
  double refund = 1;
  std::int32_t id = 0;
  std::string error;
  // Date, house code and tenant are left blank on purpose: the checks below expect today's date,
  // and the code and name taken from the unit.
  ASSERT_TRUE(db_.SettleDeposit("", a1, "", "", c.deposit, c.arrears, c.repairs, c.depositGiven, c.arrearsGiven,
                                " keys returned ", c.markVacant, refund, id, error))
      << error;
  EXPECT_DOUBLE_EQ(refund, c.refund);
  EXPECT_GT(id, 0);
  auto s = db_.NewQuery("SELECT * FROM deposit_settlements WHERE id = :id;", {{"id", std::int64_t{id}}});
  EXPECT_EQ(s.Text("settle_date"), "2025-03-15");
  EXPECT_EQ(s.Int("unit_id"), a1);
  EXPECT_EQ(s.Text("house_code"), "A1");
  EXPECT_EQ(s.Text("tenant_name"), "Jane Wanjiku");
  EXPECT_DOUBLE_EQ(s.Real("deposit_held_kes"), c.recordedDeposit);
  EXPECT_DOUBLE_EQ(s.Real("arrears_deducted_kes"), c.recordedArrears);
  // A negative repair cost is recorded as 0; otherwise it would raise the refund.
  EXPECT_DOUBLE_EQ(s.Real("repair_deducted_kes"), c.repairs < 0 ? 0 : c.repairs);
  EXPECT_DOUBLE_EQ(s.Real("net_refund_kes"), c.refund);
  EXPECT_EQ(s.Text("notes"), "keys returned");
  EXPECT_DOUBLE_EQ(UnitReal(a1, "balance_kes"), c.balanceAfter);
  EXPECT_DOUBLE_EQ(UnitReal(a1, "deposit_held"), c.depositAfter);
  EXPECT_EQ(UnitReal(a1, "occupied"), c.stillOccupied ? 1 : 0);
  // Vacating clears the tenant's name together with the occupied flag.
  EXPECT_EQ(UnitText(a1, "tenant_name"), c.stillOccupied ? "Jane Wanjiku" : "");
}

// With the unit's own figures, 10,000 held less 1,200 owed and 3,000 repairs refunds 5,800 and
// brings the balance to 0. A balance of -500 is credit: nothing is deducted and the credit stays.
// Arrears given as 0 beat the 1,200 owed, so 10,000 is refunded and the debt remains. A given
// 6,000 less given arrears of 500 refunds 5,500 and takes the balance from 0 to -500. Repairs of
// 12,500 give -2,500, the sum the tenant still owes.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettleDepositTest,
    ::testing::Values(
        // name, balance, depGiven, dep, arrGiven, arr, repairs, vacate, recDep, recArr, refund, balAfter, depAfter, occ
        SettleCase{"UnitFiguresKeepTenant", 1200, false, 0, false, 0, 3000, false, 10000, 1200, 5800, 0, 0, true},
        SettleCase{"UnitFiguresVacate", 1200, false, 0, false, 0, 3000, true, 10000, 1200, 5800, 0, 0, false},
        SettleCase{"AdvanceCreditIsNotArrears", -500, false, 0, false, 0, 3000, false, 10000, 0, 7000, -500, 0, true},
        SettleCase{"GivenZeroArrearsWin", 1200, false, 0, true, 0, 0, false, 10000, 0, 10000, 1200, 0, true},
        SettleCase{"GivenDepositWins", 0, true, 6000, true, 500, 0, false, 6000, 500, 5500, -500, 0, true},
        SettleCase{"NegativeAmountsCountAsZero", 0, true, -1, true, -2, -3, false, 0, 0, 0, 0, 0, true},
        SettleCase{"RepairsBeyondDepositRefundNegative", 0, false, 0, false, 0, 12500, false, 10000, 0, -2500, 0, 0,
                   true}),
    [](const ::testing::TestParamInfo<SettleCase>& info) { return std::string(info.param.name); });

using SettlementEdgesTest = testing::LedgerTest;

TEST_F(SettlementEdgesTest, AHouseCodeWithoutAUnitIsRecordedAgainstUnitZero) {
  std::int32_t a1 = AddUnit("A1", 10000, "Jane", "", 700, 3000);
  double refund = 0;
  std::int32_t id = 0;
  std::string error;
  // With no unit behind the code there are no arrears to look up, so the whole 4,000 is refunded.
  // The tenant's name is made up from the code, and asking to vacate does no harm.
  ASSERT_TRUE(db_.SettleDeposit("2025-03-01", 0, " hse z9 ", "", 4000, 0, 0, true, false, "", true, refund, id, error))
      << error;
  EXPECT_EQ(refund, 4000);
  auto s = db_.NewQuery("SELECT * FROM deposit_settlements;");
  EXPECT_EQ(s.Int("unit_id"), 0);
  EXPECT_EQ(s.Text("house_code"), "Z9");
  EXPECT_EQ(s.Text("tenant_name"), "Outgoing Tenant (Z9)");
  EXPECT_EQ(s.Text("settle_date"), "2025-03-01");
  EXPECT_EQ(UnitReal(a1, "balance_kes"), 700);

}

TEST_F(SettlementEdgesTest, AnIdThatNamesNoUnitIsKeptAndSettlesNoUnit) {
  std::int32_t a1 = AddUnit("A1", 10000, "Jane", "", 700, 3000);
  // quote() writes a value as an SQL literal, so several columns can be joined into one text and
  // compared in one go.
  std::string unitBefore = db_.NewQuery("SELECT quote(balance_kes) || quote(deposit_held) || quote(occupied) || "
                                        "tenant_name AS r FROM units;").Text("r");
  // Both values are tried, since vacating is a further step that could reach A1 through its code.
  for (bool markVacant : {false, true}) {
    double refund = -1;
    std::int32_t id = 0;
    std::string error;
    // The house code names A1, but the id given is the unit meant.
    ASSERT_TRUE(db_.SettleDeposit("", 4242, "a1", "", 0, 0, 0, false, false, "", markVacant, refund, id, error))
        << error;
    auto s = db_.NewQuery("SELECT * FROM deposit_settlements WHERE id = :id;", {{"id", std::int64_t{id}}});
    EXPECT_EQ(s.Int("unit_id"), 4242);
    EXPECT_EQ(s.Text("house_code"), "A1");
    EXPECT_EQ(s.Text("tenant_name"), "Outgoing Tenant (A1)");
    EXPECT_EQ(refund, 0);  // no unit, so no deposit held and no arrears
  }
  EXPECT_EQ(db_.NewQuery("SELECT quote(balance_kes) || quote(deposit_held) || quote(occupied) || "
                         "tenant_name AS r FROM units WHERE id = :id;", {{"id", std::int64_t{a1}}}).Text("r"),
            unitBefore);
}

TEST_F(SettlementEdgesTest, WithoutAHouseNothingIsWritten) {
  AddUnit("A1", 10000, "Jane", "", 700, 3000);
  std::string before = Snapshot();
  // Tabs and line ends count as blank as well as spaces.
  for (const char* code : {"", "   ", "\t\r\n"}) {
    double refund = 1;
    std::int32_t id = 1;
    std::string error;
    EXPECT_FALSE(db_.SettleDeposit("", 0, code, "X", 100, 0, 0, true, true, "", false, refund, id, error));
    EXPECT_EQ(error, msg::kSettleHouseRequired);
    EXPECT_EQ(refund, 0);
    EXPECT_EQ(id, 0);
  }
  EXPECT_EQ(Snapshot(), before);
}

TEST_F(SettlementEdgesTest, VacatingAndTheSettlementStandOrFallTogether) {
  std::int32_t a1 = AddUnit("A1", 10000, "Jane", "", 1200, 10000);
  // The trigger lets the settlement begin and fails the update that clears occupied. A settlement
  // row or a changed balance left behind would then show that the steps do not share one
  // transaction. Write returns a value that tests false on success.
  ASSERT_FALSE(db_.Write(
      "CREATE TRIGGER refuse_vacate BEFORE UPDATE OF occupied ON units WHEN NEW.occupied = 0 "
      "BEGIN SELECT RAISE(ABORT, 'database is locked'); END;"));
  // Taken after the trigger is in place, so the comparison covers just what SettleDeposit does.
  std::string before = Snapshot();
  double refund = 0;
  std::int32_t id = 0;
  std::string error;
  EXPECT_FALSE(db_.SettleDeposit("", a1, "", "", 0, 0, 3000, false, false, "", true, refund, id, error));
  EXPECT_EQ(error, "database is locked");
  EXPECT_EQ(refund, 0);
  EXPECT_EQ(id, 0);
  EXPECT_EQ(Snapshot(), before);
}

using OutboxTest = testing::LedgerTest;

TEST_F(OutboxTest, DispatchMarksEveryQueuedMessageSentOnce) {
  // Sent and queued rows are interleaved so that the count returned must be of the three queued
  // ones, not of the table's five.
  for (const char* status : {"QUEUED", "SENT", "QUEUED", "SENT", "QUEUED"})
    ASSERT_FALSE(db_.Write(
        "INSERT INTO sms_outbox (recipient_phone, unit_code, message_body, category, status, created_at) "
        "VALUES ('254700000000', 'A1', 'hi', 'BILL', :s, 'x');",
        {{"s", std::string(status)}}));
  EXPECT_EQ(db_.DispatchOutbox(), 3);
  EXPECT_EQ(Count("sms_outbox", "status = 'SENT'"), 5);
  EXPECT_EQ(db_.DispatchOutbox(), 0);
}

}  // namespace
}  // namespace kodiva
