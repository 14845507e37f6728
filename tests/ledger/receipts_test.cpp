/*
 * Follows a payment from RecordPayment to its stored receipt: the inputs are tidied, the unit's
 * balance falls or its deposit rises, the receipt gets a number, and a thank-you message is queued
 * when the unit has a phone. Results are read back through the returned record, GetReceipt and raw
 * queries. The refusal tests take a Snapshot beforehand and compare it afterwards, so a stray
 * write shows up. Write answers with an error, so ASSERT_FALSE around it means that the statement
 * succeeded. Expected numbers and timestamps rest on the clock standing at 2025-03-15 10:30.
 */
#include "ledger/messages.h"
#include "ledger_fixture.h"

namespace kodiva {
namespace {

using ReceiptsTest = testing::LedgerTest;

TEST_F(ReceiptsTest, FullPaymentClearsTheBalanceAndQueuesTheThankYou) {
  // The tenant name is left empty, which is why the receipt and the message carry the fallback
  // "Tenant (A1)". The opening balance equals the 10000 rent plus the 575 utility paid below, so
  // the payment brings it to exactly 0.
  std::int32_t id = AddUnit("A1", 10000, "", "0712345678", 10575, 0);
  TRentReceiptRecord r;
  std::string error;
  ASSERT_TRUE(db_.RecordPayment(id, "M-Pesa Paybill", "  qab12cd34e ", 10000, 575, 0, "  March rent ", r, error))
      << error;
  EXPECT_EQ(r.receipt_no, "RNT-2025-0001");
  EXPECT_EQ(r.unit_id, id);
  EXPECT_EQ(r.unit_code, "A1");
  EXPECT_EQ(r.tenant_name, "Tenant (A1)");
  EXPECT_EQ(r.payment_mode, "M-Pesa Paybill");
  EXPECT_EQ(r.mpesa_code, "QAB12CD34E");
  EXPECT_EQ(r.total_paid_kes, 10575);
  EXPECT_EQ(r.balance_after_kes, 0);
  EXPECT_EQ(r.notes, "March rent");
  EXPECT_EQ(r.created_at, "2025-03-15 10:30:00");
  EXPECT_EQ(UnitReal(id, "balance_kes"), 0);

  // A new query already stands on its first row, so columns can be read without calling Next. The
  // phone given as 0712345678 reaches the outbox in its 254 form.
  auto sms = db_.NewQuery("SELECT * FROM sms_outbox;");
  EXPECT_EQ(sms.Text("recipient_phone"), "254712345678");
  EXPECT_EQ(sms.Text("category"), "RECEIPT");
  EXPECT_EQ(sms.Text("created_at"), "2025-03-15 10:30:00");
  EXPECT_EQ(sms.Text("message_body"),
            "Our Apartments / Zidi: Received KES 10,575.00 for House / Unit A1 (Receipt RNT-2025-0001). "
            "Updated Balance: KES 0.00. Thank you Tenant (A1)!");

  TRentReceiptRecord found;
  ASSERT_TRUE(db_.GetReceipt("  RNT-2025-0001 ", found));
  EXPECT_GT(found.id, 0);
  EXPECT_EQ(found.receipt_no, r.receipt_no);
  EXPECT_EQ(found.unit_code, "A1");
  EXPECT_EQ(found.mpesa_code, "QAB12CD34E");
  EXPECT_EQ(found.rent_paid_kes, 10000);
  EXPECT_EQ(found.utility_paid_kes, 575);
  EXPECT_EQ(found.notes, "March rent");
  EXPECT_EQ(found.created_at, r.created_at);
  // A failed lookup has to clear the record passed in: found still holds the receipt from the
  // lookup above, and its number must come back empty.
  EXPECT_FALSE(db_.GetReceipt("RNT-2025-0999", found));
  EXPECT_EQ(found.receipt_no, "");
}

TEST_F(ReceiptsTest, AnMpesaCodeIsReceiptedOnceWhateverItsCaseOrSpacing) {
  std::int32_t id = AddUnit("A1", 10000, "Jane", "", 10575);
  TRentReceiptRecord r;
  std::string error;
  ASSERT_TRUE(db_.RecordPayment(id, "M-Pesa", "qab12cd34e", 10000, 575, 0, "", r, error)) << error;
  std::string before = Snapshot();
  for (const char* again : {"QAB12CD34E", "  qab12cd34e  ", "QaB12cD34e\t"}) {
    // Cash and Bank are tried as well, because the duplicate check goes by the code and not by the
    // payment mode.
    for (const char* mode : {"M-Pesa Paybill", "Cash", "Bank"}) {
      EXPECT_FALSE(db_.RecordPayment(id, mode, again, 100, 0, 0, "", r, error));
      EXPECT_EQ(error, "DUPLICATE BLOCKED: M-Pesa code \"QAB12CD34E\" was already receipted on RNT-2025-0001!");
      // On the first pass r still holds RNT-2025-0001 from the accepted payment, so this shows
      // that a refusal resets the record.
      EXPECT_EQ(r.receipt_no, "");
    }
  }
  EXPECT_EQ(Snapshot(), before);
}

TEST_F(ReceiptsTest, RefusalsWriteNothing) {
  std::int32_t id = AddUnit("A1", 10000, "Jane", "0712345678", 500);
  // The first three rows hold no part that counts as a payment: 0.009 is too small and negative
  // parts do not count. The next two show that a code of spaces is the same as none, and that the
  // Paybill mode is matched whatever its case. The last two name units that do not exist, and
  // giving a code does not change that refusal.
  struct Case {
    std::int32_t unit;
    const char* mode;
    const char* code;
    double rent, utility, deposit;
    const char* message;
  } cases[] = {
      {id, "Cash", "", 0, 0, 0, msg::kPaymentAmountRequired},
      {id, "Cash", "", 0.009, 0, 0, msg::kPaymentAmountRequired},
      {id, "Cash", "", -500, -1, 0, msg::kPaymentAmountRequired},
      {id, "M-Pesa Paybill", "   ", 100, 0, 0, msg::kMpesaCodeRequired},
      {id, "m-pesa PAYBILL", "", 100, 0, 0, msg::kMpesaCodeRequired},
      {77, "Cash", "", 100, 0, 0, msg::kRegisterUnitFirst},
      {0, "Cash", "QZZ", 100, 0, 0, msg::kRegisterUnitFirst},
  };
  std::string before = Snapshot();
  for (const auto& c : cases) {
    TRentReceiptRecord r;
    std::string error;
    EXPECT_FALSE(db_.RecordPayment(c.unit, c.mode, c.code, c.rent, c.utility, c.deposit, "", r, error)) << c.mode;
    EXPECT_EQ(error, c.message) << c.mode << " " << c.rent;
  }
  EXPECT_EQ(Snapshot(), before);

  // " M-Pesa Paybill" is not exactly the Paybill method, so it needs no code.
  TRentReceiptRecord r;
  std::string error;
  EXPECT_TRUE(db_.RecordPayment(id, " M-Pesa Paybill", "", 100, 0, 0, "", r, error)) << error;
}

TEST_F(ReceiptsTest, PartsMoveBalanceAndDepositSeparately) {
  std::int32_t id = AddUnit("A1", 10000, "Jane", "", 10575, 1000);
  TRentReceiptRecord r;
  std::string error;
  // Paying more than is owed is allowed, and the balance goes below zero: 10575 - 12000 = -1425.
  ASSERT_TRUE(db_.RecordPayment(id, "Cash", "", 12000, 0, 0, "", r, error)) << error;
  EXPECT_EQ(r.balance_after_kes, -1425);  // advance credit
  EXPECT_EQ(UnitReal(id, "balance_kes"), -1425);
  // The rent of -50 is taken as 0 instead of raising the balance, so the total is 5000 and just
  // the deposit moves, 1000 + 5000 = 6000.
  ASSERT_TRUE(db_.RecordPayment(id, "Cash", "", -50, 0, 5000, "", r, error)) << error;
  EXPECT_EQ(r.rent_paid_kes, 0);
  EXPECT_EQ(r.total_paid_kes, 5000);
  EXPECT_EQ(UnitReal(id, "balance_kes"), -1425);
  EXPECT_EQ(UnitReal(id, "deposit_held"), 6000);
  EXPECT_EQ(Count("rent_receipts", "mpesa_code IS NULL"), 2);  // payments without a code coexist
  EXPECT_EQ(Count("sms_outbox"), 0);                           // no phone, no message
  EXPECT_EQ(r.tenant_name, "Jane");
}

TEST_F(ReceiptsTest, NumbersRunOnAcrossYearsFromTheHighestId) {
  std::int32_t id = AddUnit("A1", 1000, "Jane");
  EXPECT_EQ(db_.NextReceiptNo(), "RNT-2025-0001");
  TRentReceiptRecord r;
  std::string error;
  // The number follows the receipt id, padded to four digits, so twelve payments reach 0012. The
  // new year below changes the prefix without restarting the count.
  for (int i = 1; i <= 12; ++i) ASSERT_TRUE(db_.RecordPayment(id, "Cash", "", 10, 0, 0, "", r, error)) << error;
  EXPECT_EQ(r.receipt_no, "RNT-2025-0012");
  {
    ScopedClock newYear(testing::LocalTime(2026, 1, 2));
    EXPECT_EQ(db_.NextReceiptNo(), "RNT-2026-0013");
    ASSERT_TRUE(db_.RecordPayment(id, "Cash", "", 10, 0, 0, "", r, error)) << error;
    EXPECT_EQ(r.receipt_no, "RNT-2026-0013");
    EXPECT_EQ(r.created_at, "2026-01-02 10:30:00");
  }
  // Past 9999 the number simply grows. (Leaving a ScopedClock restores the system clock, so fix it again.)
  ScopedClock backInMarch(testing::LocalTime(2025, 3, 15));
  // The sequence counter and the highest stored id are both moved to 9999, so the two agree and
  // the next receipt takes 10000.
  ASSERT_FALSE(db_.Write("UPDATE sqlite_sequence SET seq = 9999 WHERE name = 'rent_receipts';"));
  ASSERT_FALSE(db_.Write("UPDATE rent_receipts SET id = 9999 WHERE receipt_no = 'RNT-2026-0013';"));
  ASSERT_TRUE(db_.RecordPayment(id, "Cash", "", 10, 0, 0, "", r, error)) << error;
  EXPECT_EQ(r.receipt_no, "RNT-2025-10000");
}

TEST_F(ReceiptsTest, AFailedWriteLeavesNoReceiptUnitChangeOrMessage) {
  std::int32_t id = AddUnit("A1", 1000, "Jane", "0712345678", 800);
  // The trigger makes the outbox insert fail, so the receipt and the balance change of the same
  // payment have to be undone with it. The unit needs a phone here: without one no message would
  // be queued and the trigger would not fire.
  ASSERT_FALSE(db_.Write(
      "CREATE TRIGGER refuse_sms BEFORE INSERT ON sms_outbox BEGIN SELECT RAISE(ABORT, 'outbox is full'); END;"));
  std::string before = Snapshot();
  TRentReceiptRecord r;
  std::string error;
  EXPECT_FALSE(db_.RecordPayment(id, "Cash", "QERR1", 800, 0, 0, "", r, error));
  EXPECT_EQ(error, "outbox is full");
  EXPECT_EQ(Snapshot(), before);
}

// Receipts written for several requests in one shared transaction: each refused one undoes
// only itself, the rest are numbered in turn and kept by the one commit; an abandoned or
// failed commit keeps none of them.
TEST_F(ReceiptsTest, ReceiptsSharingATransactionAreKeptTogetherAndRefusedAlone) {
  std::int32_t a = AddUnit("A1", 1000, "Jane", "0712345678", 800);
  std::int32_t b = AddUnit("B1", 1000, "John", "0712345679", 800);
  // The trigger is limited to B1, so payments for A1 can succeed before and after the refused one
  // in the same transaction.
  ASSERT_FALSE(db_.Write("CREATE TRIGGER refuse_b1 BEFORE INSERT ON sms_outbox WHEN NEW.unit_code = 'B1' "
                         "BEGIN SELECT RAISE(ABORT, 'outbox is full'); END;"));
  TRentReceiptRecord r;
  std::string error;
  ASSERT_TRUE(db_.BeginSharedWrite());
  EXPECT_FALSE(db_.BeginSharedWrite()) << "a second shared write began inside the first";
  EXPECT_TRUE(db_.RecordPayment(a, "Cash", "QS1", 100, 0, 0, "", r, error)) << error;
  EXPECT_FALSE(db_.RecordPayment(b, "Cash", "QS2", 100, 0, 0, "", r, error));
  EXPECT_EQ(error, "outbox is full");
  EXPECT_TRUE(db_.RecordPayment(a, "Cash", "QS3", 100, 0, 0, "", r, error)) << error;
  // The refused QS2 gave its number back, so QS3 takes 0002 directly after QS1.
  EXPECT_EQ(r.receipt_no, "RNT-2025-0002");
  ASSERT_TRUE(db_.SharedWriteOpen());
  EXPECT_FALSE(db_.ContentMark()) << "a state document was kept while the receipts were not yet kept";
  db_.CommitSharedWrite();
  EXPECT_FALSE(db_.SharedWriteOpen());
  EXPECT_EQ(db_.NewQuery("SELECT group_concat(mpesa_code) AS c FROM rent_receipts;").Text("c"), "QS1,QS3");
  // Two kept payments of 100 take A1 from 800 to 600, while B1 stays at 800.
  EXPECT_EQ(UnitReal(a, "balance_kes"), 600);
  EXPECT_EQ(UnitReal(b, "balance_kes"), 800);
  EXPECT_EQ(db_.NewQuery("SELECT COUNT(*) AS n FROM sms_outbox;").Int("n"), 2);

  const std::string kept = Snapshot();
  ASSERT_TRUE(db_.BeginSharedWrite());
  EXPECT_TRUE(db_.RecordPayment(a, "Cash", "QS4", 100, 0, 0, "", r, error)) << error;
  db_.AbandonSharedWrite();
  EXPECT_EQ(Snapshot(), kept);

  // A receipt for a unit that is not there passes until the commit checks its reference.
  ASSERT_TRUE(db_.BeginSharedWrite());
  ASSERT_FALSE(db_.Write("PRAGMA defer_foreign_keys = ON;"));
  EXPECT_TRUE(db_.RecordPayment(a, "Cash", "QS5", 100, 0, 0, "", r, error)) << error;
  ASSERT_EQ(db_.Write("INSERT INTO rent_receipts (receipt_no, unit_id, tenant_name, payment_mode, total_paid_kes, created_at) "
                      "VALUES ('RNT-X', 999, 'Nobody', 'Cash', 1, 'now');"), std::nullopt);
  EXPECT_THROW(db_.CommitSharedWrite(), std::exception);
  EXPECT_FALSE(db_.SharedWriteOpen());
  EXPECT_EQ(Snapshot(), kept);
  // This payment runs in a transaction of its own, which shows that the failed commit left none
  // open behind it.
  EXPECT_TRUE(db_.RecordPayment(a, "Cash", "QS6", 100, 0, 0, "", r, error)) << error << " after a failed commit";
}

}  // namespace
}  // namespace kodiva
