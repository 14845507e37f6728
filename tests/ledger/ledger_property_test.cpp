// Hundreds of random ledger operations, then the ledger's invariants checked from the database.

#include <cmath>
#include <fstream>
#include <map>
#include <random>
#include <set>

#include "common/text.h"
#include "ledger/messages.h"
#include "ledger/money.h"
#include "ledger_fixture.h"

namespace kodiva {
namespace {

// Where a unit's running figures were last set outright; everything after is replayed from rows.
struct Anchor {
  // The figures the unit held at that moment; the final check adds later bills and takes off later
  // payments.
  double balance = 0;
  double deposit = 0;
  // Highest row ids at that moment. Rows with a greater id came later and are replayed.
  std::int64_t lastBill = 0, lastReceipt = 0, lastSettlement = 0;
  // Kept apart from lastReceipt because a settlement that keeps the tenant empties the deposit but
  // lets the balance run on. From then on the two count receipts from different points.
  std::int64_t lastDepositReceipt = 0;
};

// Each random operation calls the ledger with partly awkward input and checks its immediate
// result. Operations that set a unit's figures outright move its Anchor; bills and payments leave
// it alone, since their rows explain the change.
class LedgerPropertyTest : public testing::LedgerTest {
 protected:
  // The fixed seed makes a failing run repeatable. An added or removed draw shifts all later ones
  // and so gives a different run.
  std::mt19937 rng_{20250315};
  std::time_t now_ = testing::LocalTime(2025, 11, 20);
  // Holds the units saved so far, keyed by id; AnyUnit draws from it.
  std::map<std::int32_t, Anchor> anchors_;
  std::vector<std::string> codes_ = {"U1", "U2", "U3", "U4", "U5", "U6", "U7"};
  int files_ = 0;

  // Gives 0 to n - 1, so n must be at least 1.
  int Pick(int n) { return static_cast<int>(rng_() % static_cast<unsigned>(n)); }
  // Draws whole cents and divides by 100: Money(8) picks from 0 to 800 and gives 0.00 to 8.00,
  // both ends included.
  double Money(int maxShillings) { return Pick(maxShillings * 100 + 1) / 100.0; }
  bool Chance(int percent) { return Pick(100) < percent; }

  // An empty table gives 0, below the first id, so later sums take in every row.
  std::int64_t MaxId(const std::string& table) {
    return db_.NewQuery("SELECT COALESCE(MAX(id), 0) AS m FROM " + table + ";").Int("m");
  }
  // Call this after the ledger has changed the unit, as it takes the stored figures as the new
  // starting point.
  void Reanchor(std::int32_t unit) {
    Anchor& a = anchors_[unit];
    a.balance = UnitReal(unit, "balance_kes");
    a.deposit = UnitReal(unit, "deposit_held");
    a.lastBill = MaxId("monthly_bills");
    a.lastReceipt = a.lastDepositReceipt = MaxId("rent_receipts");
    a.lastSettlement = MaxId("deposit_settlements");
  }
  // Returns 0 while no unit exists yet, which the callers take as a reason to do nothing.
  std::int32_t AnyUnit() {
    if (anchors_.empty()) return 0;
    auto it = anchors_.begin();
    std::advance(it, Pick(static_cast<int>(anchors_.size())));
    return it->first;
  }
  std::string PaymentCode() {
    // Just 60 codes for many payments, so repeats are frequent. Varying case and spaces makes a
    // code come back in another spelling, such as qp7 and then QP7 between spaces, which must
    // still count as the same.
    std::string code = "qp" + std::to_string(Pick(60));
    if (Chance(50)) code = ToUpper(code);
    if (Chance(30)) code = "  " + code + " ";
    return code;
  }
  std::string RandomMonth() { return "2025-" + std::to_string(10 + Pick(10)); }  // "2025-19" is just a text
  // Phone(3) gives 0700 000 013. Units are saved with n from 0 to 8 and statements use 0 to 11, so
  // some payers have a number no unit has.
  std::string Phone(int n) { return "0700 000 0" + std::to_string(10 + n); }

  void SaveRandomUnit() {
    std::string code = codes_[Pick(static_cast<int>(codes_.size()))];
    std::string error;
    bool tenant = Chance(80);
    // Either spelling must reach the same unit, because Reanchor below looks it up by the plain
    // code.
    std::string shown = Chance(50) ? "hse " + ToLower(code) : code;
    // The deposit passed runs from -1,000 to 9,000 and the balance from -3,000 to 5,000. The final
    // check that no deposit is below 0 thus also tests how a negative one is saved.
    ASSERT_TRUE(db_.SaveUnit(shown, "", 1000 + Money(20000), Money(500), Money(300),
                             tenant ? "Tenant " + code : "", Chance(70) ? Phone(Pick(9)) : "", Money(10000) - 1000,
                             Money(8000) - 3000, error))
        << error;
    // Saving a code again can replace the unit's figures without leaving a row to replay, so
    // counting starts anew.
    Reanchor(UnitId(code));
  }

  void BillRandomUnit() {
    std::int32_t unit = AnyUnit();
    if (!unit) return;
    double last = UnitReal(unit, "last_water_reading");
    // One reading in ten is a full unit too low, far beyond the small shortfall BillUnit
    // tolerates. That is why the plain reading >= last below predicts the outcome.
    double reading = Chance(10) ? last - 1 : last + Money(8);
    std::string month = RandomMonth();
    // Asked before billing, as afterwards the new bill would be counted too.
    bool billed = Count("monthly_bills", "unit_id = " + std::to_string(unit) + " AND billing_month = '" + month + "'");
    double total = 0;
    std::string error;
    bool ok = db_.BillUnit(unit, month, reading, total, error);
    EXPECT_EQ(ok, !billed && reading >= last) << error;
    if (ok) {
      EXPECT_DOUBLE_EQ(UnitReal(unit, "last_water_reading"), reading);
    }
  }

  void PayRandomUnit() {
    // 999 stands for a unit that does not exist; the run has too few steps to reach that id.
    std::int32_t unit = Chance(5) ? 999 : AnyUnit();
    if (!unit) return;
    std::string code = Chance(30) ? "" : PaymentCode();
    std::string mode = code.empty() ? "Cash" : (Chance(50) ? "M-Pesa Paybill" : "m-pesa");
    double rent = Money(12000), utility = Chance(40) ? Money(1500) : 0, deposit = Chance(15) ? Money(5000) : 0;
    std::string normal = ToUpper(Trim(code));
    // The lookup uses the normalised code and comes before the payment, which would otherwise find
    // its own receipt.
    auto earlier = db_.NewQuery("SELECT receipt_no FROM rent_receipts WHERE mpesa_code = :c;", {{"c", normal}});
    bool duplicate = !normal.empty() && !earlier.Eof();
    std::string earlierNo = duplicate ? earlier.Text("receipt_no") : "";
    TRentReceiptRecord r;
    std::string error;
    bool ok = db_.RecordPayment(unit, mode, code, rent, utility, deposit, "", r, error);
    // The duplicate comes first: a used code is reported as such even when the unit is unknown.
    if (duplicate) {
      EXPECT_FALSE(ok);
      EXPECT_EQ(error, msg::DuplicateMpesaCode(normal, earlierNo));
    } else if (unit == 999) {
      EXPECT_EQ(error, msg::kRegisterUnitFirst);
    } else if (rent + utility + deposit > 0.009) {
      EXPECT_TRUE(ok) << error;
    }
  }

  void ImportRandomStatement() {
    std::string text = Chance(50) ? std::string(msg::kPaybillTemplateHeader) + "\r\n" : "";
    for (int rows = 1 + Pick(4); rows > 0; --rows) {
      // Accounts ZZ0 to ZZ4 match no unit's code, and the others carry the hse prefix in lower
      // case.
      std::string account = Chance(60) ? "hse " + ToLower(codes_[Pick(static_cast<int>(codes_.size()))])
                                       : "ZZ" + std::to_string(Pick(5));
      // Half the amounts look like 1,234.50 in quotes, which keep the thousands comma from
      // splitting the field. One in ten becomes text that is no number; the import as a whole must
      // still succeed.
      std::string amount = Chance(50) ? std::to_string(1 + Pick(15000)) : "\"1," + std::to_string(100 + Pick(899)) +
                                                                               ".50\"";
      if (Chance(10)) amount = "abc";
      text += PaymentCode() + ",2025-11-01 08:00," + Phone(Pick(12)) + ",Payer," + account + "," + amount + "\n";
    }
    std::string path = dir_ / ("statement" + std::to_string(++files_) + ".csv");
    // Binary mode keeps the line ends as written, CRLF after the header and LF after rows. The
    // temporary stream closes at the end of the statement, so the file is complete before the
    // import reads it.
    std::ofstream(path, std::ios::binary) << text;
    std::int32_t m = 0, u = 0, d = 0;
    std::string error;
    EXPECT_TRUE(db_.ImportPaybillCsv(path, m, u, d, error)) << error;
  }

  void AssignRandomRow() {
    auto open = db_.NewQuery("SELECT id FROM mpesa_unmatched WHERE status = 'OPEN' ORDER BY id LIMIT 1;");
    std::int32_t row = open.Eof() ? 0 : static_cast<std::int32_t>(open.Int("id"));
    std::int32_t unit = AnyUnit();
    if (!row || !unit) return;
    TRentReceiptRecord r;
    std::string error;
    // A refusal is accepted here; what a successful assignment leaves behind is checked at the end
    // of the run.
    if (db_.AssignUnmatched(row, unit, r, error)) {
      EXPECT_EQ(r.unit_id, unit);
    }
  }

  void SettleRandomUnit() {
    std::int32_t unit = AnyUnit();
    if (!unit) return;
    bool vacate = Chance(40);
    double refund = 0;
    std::int32_t id = 0;
    std::string error;
    // One call in five passes id 0 and leaves the house code to find the unit; the row must name
    // the same unit either way.
    ASSERT_TRUE(db_.SettleDeposit("", Chance(80) ? unit : 0, UnitText(unit, "unit_code"), "", Money(9000),
                                  Money(3000), Money(2000), Chance(30), Chance(30), "", vacate, refund, id, error))
        << error;
    auto s = db_.NewQuery("SELECT * FROM deposit_settlements WHERE id = :id;", {{"id", std::int64_t{id}}});
    EXPECT_EQ(s.Int("unit_id"), unit);
    EXPECT_DOUBLE_EQ(refund, s.Real("deposit_held_kes") - s.Real("arrears_deducted_kes") -
                                 s.Real("repair_deducted_kes"));
    if (vacate) {
      Reanchor(unit);
    } else {
      // Sets 0 instead of reading the deposit back, so the final check proves that the settlement
      // emptied it. The balance needs no new anchor: the arrears deducted stand in the settlement
      // row.
      Anchor& a = anchors_[unit];
      a.deposit = 0;
      a.lastDepositReceipt = MaxId("rent_receipts");
    }
  }

  void AddRandomExpense() {
    std::int32_t id = 0;
    std::string error;
    EXPECT_TRUE(db_.AddExpense("2025-11-0" + std::to_string(1 + Pick(9)), "Repairs", "", "Fundi", 1 + Money(4000),
                               "Cash", "", id, error))
        << error;
  }

  // The summary's history-wide figures counted afresh from the rows, as it once summed them on
  // every request.
  struct Recount {
    // CountAfresh fills the fields by position, so their order here must match its return
    // statement.
    std::int64_t receipts, openRows, queuedSms;
    double total, rent, utility, deposit, expenses;
  };
  Recount CountAfresh() {
    // SUM over no rows is NULL, which COALESCE turns into 0 for a ledger without receipts.
    auto r = db_.NewQuery(
        "SELECT COUNT(*) AS cnt, COALESCE(SUM(total_paid_kes),0) AS tot, COALESCE(SUM(rent_paid_kes),0) AS rnt, "
        "COALESCE(SUM(utility_paid_kes),0) AS utl, COALESCE(SUM(deposit_paid_kes),0) AS dep FROM rent_receipts;");
    return {r.Int("cnt"),
            Count("mpesa_unmatched", "status = 'OPEN'"),
            Count("sms_outbox", "status = 'QUEUED'"),
            r.Real("tot"),
            r.Real("rnt"),
            r.Real("utl"),
            r.Real("dep"),
            db_.NewQuery("SELECT COALESCE(SUM(amount_kes), 0) AS etot FROM zidi_expenses;").Real("etot")};
  }
  // Exactly, to the last bit: the totals are added in the order the rows were written, as a
  // scan of the rows adds them.
  void ExpectTotalsEqualARecount(const char* when) {
    // Adds the moment of the check to failure messages, as the same lines run many times.
    SCOPED_TRACE(when);
    Recount fresh = CountAfresh();
    TPortfolioSummary s = db_.GetSummary();
    EXPECT_EQ(s.receiptCount, fresh.receipts);
    EXPECT_EQ(s.unmatchedMpesaCount, fresh.openRows);
    EXPECT_EQ(s.pendingSmsCount, fresh.queuedSms);
    EXPECT_EQ(s.totalCollectedKES, fresh.total);
    EXPECT_EQ(s.rentCollectedKES, fresh.rent);
    EXPECT_EQ(s.waterGarbageCollectedKES, fresh.utility);
    EXPECT_EQ(s.depositCollectedKES, fresh.deposit);
    EXPECT_EQ(s.totalExpensesKES, fresh.expenses);
    // Takes off expenses but not the tax; netLandlordPayoutKES, checked at the end of the run,
    // does the reverse.
    EXPECT_EQ(s.netLandlordIncomeKES, fresh.total - fresh.expenses);
  }

  // Relies on ids growing with time, so that a greater id means a later row. The expression and
  // table name are pasted into the SQL.
  double SumSince(const std::string& expr, const std::string& table, std::int32_t unit, std::int64_t afterId) {
    return db_
        .NewQuery("SELECT COALESCE(SUM(" + expr + "), 0) AS s FROM " + table + " WHERE unit_id = :u AND id > :a;",
                  {{"u", std::int64_t{unit}}, {"a", afterId}})
        .Real("s");
  }
};

TEST_F(LedgerPropertyTest, RandomOperationsKeepTheLedgerConsistent) {
  // Replaces the fixture's fixed time. The function reads now_ on each call, so moving now_
  // forward moves the ledger's clock.
  SetClockForTests([this] { return now_; });
  for (int step = 0; step < 600; ++step) {
    // Steps of 1 to 30 hours average 15.5, so 600 of them cover about 9,300 hours, or some 387
    // days from 20 November 2025.
    now_ += 3600 * (1 + Pick(30));  // runs past New Year, so receipt numbers cross years
    // Of 13 draws, three bill a unit and three pay, two save one, and the rest have one each.
    switch (Pick(13)) {
      case 0:
      case 1: SaveRandomUnit(); break;
      case 2:
      case 3:
      case 4: BillRandomUnit(); break;
      case 5: {
        std::int32_t billed = 0;
        std::string error;
        EXPECT_TRUE(db_.BillAllFixed(RandomMonth(), billed, error));
        break;
      }
      case 6:
      case 7:
      case 8: PayRandomUnit(); break;
      case 9: ImportRandomStatement(); break;
      case 10: AssignRandomRow(); break;
      case 11: SettleRandomUnit(); break;
      case 12: AddRandomExpense(); break;
    }
    // Sending now and then leaves both queued and sent messages for the totals to tell apart.
    // Recounts come every 97 steps, so they fall at varying distances from a dispatch.
    if (step % 50 == 0) db_.DispatchOutbox();
    if (step % 97 == 0) ExpectTotalsEqualARecount("during the run");
    // A failed ASSERT in a helper leaves only that helper, so the loop has to stop by itself.
    if (HasFatalFailure()) return;
  }
  // These guard against an empty success: with too few rows of a kind, the checks below would hold
  // without testing much.
  ASSERT_GT(Count("rent_receipts"), 50);
  ASSERT_GT(Count("monthly_bills"), 30);
  ASSERT_GT(Count("deposit_settlements"), 5);
  ASSERT_GT(Count("rent_receipts", "notes LIKE 'Matched from Paybill CSV%'"), 0);
  ASSERT_GT(Count("rent_receipts", "receipt_no LIKE 'RNT-2026-%'"), 0);

  // Each unit's balance and deposit follow from its rows since its figures were last set.
  for (const auto& [unit, a] : anchors_) {
    // For example, 500 at the anchor plus a bill of 10,575 less 6,000 rent and 375 utility paid
    // leaves 4,700. Deposits paid are left out, as they do not reduce what is owed.
    double expected = a.balance + SumSince("total_bill_kes", "monthly_bills", unit, a.lastBill) -
                      SumSince("rent_paid_kes + utility_paid_kes", "rent_receipts", unit, a.lastReceipt) -
                      SumSince("arrears_deducted_kes", "deposit_settlements", unit, a.lastSettlement);
    EXPECT_NEAR(UnitReal(unit, "balance_kes"), expected, 1e-6) << "unit " << unit;
    // No settlement term is needed, because each settlement moves the deposit's anchor.
    double deposit = a.deposit + SumSince("deposit_paid_kes", "rent_receipts", unit, a.lastDepositReceipt);
    EXPECT_NEAR(UnitReal(unit, "deposit_held"), deposit, 1e-6) << "unit " << unit;
    EXPECT_GE(UnitReal(unit, "deposit_held"), 0);
    EXPECT_EQ(UnitReal(unit, "occupied") == 1, !UnitText(unit, "tenant_name").empty());
  }

  // Every M-Pesa code is receipted at most once, in its upper-case trimmed form.
  EXPECT_EQ(db_.NewQuery("SELECT COUNT(*) AS n FROM (SELECT upper(trim(mpesa_code)) AS c FROM rent_receipts "
                         "WHERE mpesa_code IS NOT NULL GROUP BY c HAVING COUNT(*) > 1);")
                .Int("n"),
            0);
  // A receipt without a code holds NULL, for which neither comparison is true, so it is not
  // counted; an empty text would be.
  EXPECT_EQ(Count("rent_receipts", "mpesa_code <> upper(trim(mpesa_code)) OR mpesa_code = ''"), 0);
  // An assigned row points at the receipt that took its code.
  EXPECT_EQ(Count("mpesa_unmatched m", "status = 'MATCHED' AND NOT EXISTS (SELECT 1 FROM rent_receipts r WHERE "
                                       "r.receipt_no = m.matched_receipt_no AND r.mpesa_code = m.mpesa_code)"),
            0);
  // Receipt numbers carry the row's own id and its year.
  for (auto q = db_.NewQuery("SELECT id, receipt_no, created_at FROM rent_receipts;"); !q.Eof(); q.Next()) {
    std::string number = std::to_string(q.Int("id"));
    // Pads to four digits and leaves longer numbers whole: id 7 written in 2026 gives
    // RNT-2026-0007. The count does not start again with a new year.
    if (number.size() < 4) number.insert(0, 4 - number.size(), '0');
    EXPECT_EQ(q.Text("receipt_no"), "RNT-" + q.Text("created_at").substr(0, 4) + "-" + number);
  }

  // Summary totals equal the sums of the rows.
  double total = 0, rent = 0, utility = 0, deposits = 0;
  int receipts = 0;
  for (auto q = db_.NewQuery("SELECT * FROM rent_receipts;"); !q.Eof(); q.Next(), ++receipts) {
    total += q.Real("total_paid_kes");
    rent += q.Real("rent_paid_kes");
    utility += q.Real("utility_paid_kes");
    deposits += q.Real("deposit_paid_kes");
    EXPECT_NEAR(q.Real("total_paid_kes"),
                q.Real("rent_paid_kes") + q.Real("utility_paid_kes") + q.Real("deposit_paid_kes"), 1e-9);
  }
  double arrears = 0, held = 0, expected = 0;
  int units = 0, occupied = 0;
  for (auto q = db_.NewQuery("SELECT * FROM units;"); !q.Eof(); q.Next(), ++units) {
    // Credit on one unit does not offset another's debt: balances of 700 and -500 make arrears of
    // 700, not 200.
    arrears += std::max(0.0, q.Real("balance_kes"));
    held += q.Real("deposit_held");
    // Vacant units add no expected rent, though a deposit still held on one counts above.
    if (q.Int("occupied") == 1) {
      ++occupied;
      expected += q.Real("monthly_rent");
    }
  }
  TPortfolioSummary s = db_.GetSummary();
  EXPECT_NEAR(s.totalCollectedKES, total, 1e-6);
  EXPECT_NEAR(s.rentCollectedKES, rent, 1e-6);
  EXPECT_NEAR(s.waterGarbageCollectedKES, utility, 1e-6);
  EXPECT_NEAR(s.depositCollectedKES, deposits, 1e-6);
  // The tax is 7.5% of rent alone, so 10,000 of rent gives 750. The payout takes it from all money
  // collected, deposits included.
  EXPECT_NEAR(s.kraMriTaxKES, rent * 0.075, 1e-6);
  EXPECT_NEAR(s.netLandlordPayoutKES, total - rent * 0.075, 1e-6);
  EXPECT_NEAR(s.totalArrearsKES, arrears, 1e-6);
  EXPECT_NEAR(s.totalDepositsHeldKES, held, 1e-6);
  EXPECT_NEAR(s.monthlyExpectedRentKES, expected, 1e-6);
  EXPECT_EQ(s.receiptCount, receipts);
  EXPECT_EQ(s.totalUnits, units);
  EXPECT_EQ(s.occupiedUnits, occupied);
  EXPECT_EQ(s.vacantUnits, units - occupied);
  EXPECT_EQ(s.unmatchedMpesaCount, Count("mpesa_unmatched", "status = 'OPEN'"));
  EXPECT_EQ(s.pendingSmsCount, Count("sms_outbox", "status = 'QUEUED'"));
  ExpectTotalsEqualARecount("after the run");
}

// A restore replaces tables wholesale with plain SQL: the triggers follow every row it deletes
// and copies in, and a recount afterwards puts the totals exactly where a fresh sum would.
TEST_F(LedgerPropertyTest, TablesReplacedWithPlainSqlAreCountedAgain) {
  std::int32_t a1 = AddUnit("A1", 4000, "Jane", "0711000000");
  for (int i = 0; i < 40; ++i) {
    TRentReceiptRecord r;
    std::string error;
    // The added cent keeps the sum above zero even when Money draws 0, so each of the 40 payments
    // must succeed.
    ASSERT_TRUE(db_.RecordPayment(a1, "Cash", "", Money(9000) + 0.01, Money(700), Chance(20) ? Money(300) : 0, "", r,
                                  error))
        << error;
    if (i % 5 == 0) AddRandomExpense();
  }
  ImportRandomStatement();
  ExpectTotalsEqualARecount("after the operations");

  ASSERT_FALSE(db_.WriteAll([](TZidiWrite& w) {
    // Leaves out every third receipt, and half the expenses further down, so the totals have to
    // change. Totals that missed the deletions or the copying could not come out right.
    w.Execute("CREATE TEMP TABLE backup_receipts AS SELECT * FROM rent_receipts WHERE id % 3 <> 0;");
    w.Execute("CREATE TEMP TABLE backup_expenses AS SELECT * FROM zidi_expenses;");
    w.Execute("DELETE FROM rent_receipts;");
    w.Execute("DELETE FROM zidi_expenses;");
    w.Execute("INSERT INTO rent_receipts SELECT * FROM backup_receipts;");
    w.Execute("INSERT INTO zidi_expenses SELECT * FROM backup_expenses WHERE id % 2 = 0;");
    w.Execute("UPDATE sms_outbox SET status = 'SENT' WHERE id % 2 = 0;");
    // Closes the open rows without deleting any, so the open count must reach 0 through the update
    // alone.
    w.Execute("UPDATE mpesa_unmatched SET status = 'MATCHED';");
  }));
  Recount fresh = CountAfresh();
  TPortfolioSummary s = db_.GetSummary();
  EXPECT_EQ(s.receiptCount, fresh.receipts);
  EXPECT_EQ(s.unmatchedMpesaCount, 0);
  EXPECT_EQ(s.pendingSmsCount, fresh.queuedSms);
  // Adding and taking away amounts in turn leaves small rounding differences, so the sums are
  // compared loosely until RecomputeTotals has run. The counts are whole numbers and must match at
  // once.
  EXPECT_NEAR(s.totalCollectedKES, fresh.total, 1e-6);
  EXPECT_NEAR(s.totalExpensesKES, fresh.expenses, 1e-6);

  db_.RecomputeTotals();
  ExpectTotalsEqualARecount("after the recount");
}

}  // namespace
}  // namespace kodiva
