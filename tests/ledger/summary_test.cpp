/*
 * Checks the portfolio figures that GetSummary derives from units, receipts, expenses, unmatched
 * M-Pesa payments and queued messages. Each test fills the ledger through the usual calls, adds
 * rows by raw SQL where a particular status is needed, and then compares one summary with sums
 * worked out by hand.
 */
#include "ledger_fixture.h"

namespace kodiva {
namespace {

using SummaryTest = testing::LedgerTest;

TEST_F(SummaryTest, AnEmptyLedgerIsAllZero) {
  TPortfolioSummary s = db_.GetSummary();
  EXPECT_EQ(s.totalCollectedKES, 0);
  EXPECT_EQ(s.kraMriTaxKES, 0);
  EXPECT_EQ(s.netLandlordIncomeKES, 0);
  EXPECT_EQ(s.totalUnits, 0);
  EXPECT_EQ(s.receiptCount, 0);
  EXPECT_EQ(s.unmatchedMpesaCount, 0);
  EXPECT_EQ(s.pendingSmsCount, 0);
}

TEST_F(SummaryTest, FiguresSeparateRentFromDepositsAndWaterAndTaxOnlyRent) {
  std::int32_t a1 = AddUnit("A1", 10000, "Jane", "0712345678", 11500, 0);
  AddUnit("A2", 8000, "Ali", "", -300, 2000);  // advance credit is not arrears
  AddUnit("A3", 6000, "Otieno", "", 1200, 0);
  // With no tenant name the unit counts as vacant, so its 5000 is left out of the expected rent:
  // 10000 + 8000 + 6000 = 24000.
  std::int32_t a4 = AddUnit("A4", 5000, "", "", 0, 4500);  // vacant, but its deposit is still held

  TRentReceiptRecord r;
  std::string error;
  ASSERT_TRUE(db_.RecordPayment(a1, "Cash", "", 10000, 1500, 5000, "", r, error)) << error;
  std::int32_t expenseId = 0;
  ASSERT_TRUE(db_.AddExpense("", "", "", "", 2000, "", "", expenseId, error)) << error;
  // Two OPEN rows and one MATCHED row show that the unmatched count goes by status.
  ASSERT_FALSE(db_.Write(
      "INSERT INTO mpesa_unmatched (mpesa_code, sender_phone, sender_name, account_hint, amount_kes, tx_time, status) "
      "VALUES ('Q1','','','',1,'', 'OPEN'), ('Q2','','','',1,'', 'MATCHED'), ('Q3','','','',1,'', 'OPEN');"));
  ASSERT_FALSE(db_.Write(
      "INSERT INTO sms_outbox (recipient_phone, unit_code, message_body, category, status, created_at) "
      "VALUES ('1','A1','m','BILL','SENT','x');"));

  TPortfolioSummary s = db_.GetSummary();
  EXPECT_DOUBLE_EQ(s.totalCollectedKES, 16500);
  EXPECT_DOUBLE_EQ(s.rentCollectedKES, 10000);
  EXPECT_DOUBLE_EQ(s.waterGarbageCollectedKES, 1500);
  EXPECT_DOUBLE_EQ(s.depositCollectedKES, 5000);
  // Tax is taken on the 10000 rent alone, 10000 * 0.075 = 750, and the payout is 16500 - 750 =
  // 15750.
  EXPECT_DOUBLE_EQ(s.kraMriTaxKES, 750);
  EXPECT_DOUBLE_EQ(s.netLandlordPayoutKES, 15750);
  EXPECT_DOUBLE_EQ(s.totalExpensesKES, 2000);
  // This figure is collections less expenses, 16500 - 2000, with the tax not taken off.
  EXPECT_DOUBLE_EQ(s.netLandlordIncomeKES, 14500);
  EXPECT_DOUBLE_EQ(s.totalArrearsKES, 1200);  // A1 paid down to 0, A2 is in credit
  EXPECT_DOUBLE_EQ(s.totalDepositsHeldKES, 5000 + 2000 + 4500);
  EXPECT_DOUBLE_EQ(s.monthlyExpectedRentKES, 24000);
  EXPECT_EQ(s.totalUnits, 4);
  EXPECT_EQ(s.occupiedUnits, 3);
  EXPECT_EQ(s.vacantUnits, 1);
  EXPECT_EQ(s.receiptCount, 1);
  EXPECT_EQ(s.unmatchedMpesaCount, 2);
  EXPECT_EQ(s.pendingSmsCount, 1);  // the thank-you message; the sent one is not counted
  EXPECT_EQ(a4, UnitId("A4"));
}

TEST_F(SummaryTest, TaxIsSevenAndAHalfPercentOfRentUnrounded) {
  std::int32_t a1 = AddUnit("A1", 10000, "Jane");
  TRentReceiptRecord r;
  std::string error;
  ASSERT_TRUE(db_.RecordPayment(a1, "Cash", "", 333.33, 0, 0, "", r, error)) << error;
  TPortfolioSummary s = db_.GetSummary();
  // The product is 24.99975, so rounding the tax to cents would give 25.00 and fail here.
  EXPECT_DOUBLE_EQ(s.kraMriTaxKES, 333.33 * 0.075);
  EXPECT_DOUBLE_EQ(s.netLandlordPayoutKES, 333.33 - 333.33 * 0.075);
}

}  // namespace
}  // namespace kodiva
