/*
 * Follows paybill statements from raw text to ledger rows. The first tests check the text helpers
 * alone: line and field splitting, amount reading and the split between rent and utilities. The
 * rest import through TZidiDB, where a usable row becomes a receipt if its account code or phone
 * finds a unit and is otherwise parked in mpesa_unmatched, from where AssignUnmatched can receipt
 * it later. A code already in either table makes a row a duplicate, so importing a file twice adds
 * nothing. The last tests cut imports into short transactions and compare whole ledger snapshots,
 * since pacing must not alter the result.
 */
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>

#include "ledger/messages.h"
#include "ledger/paybill_csv.h"
#include "ledger_fixture.h"

namespace kodiva {
namespace {

// An empty line still gives one empty field. Spaces belong to an unquoted field but are dropped
// before an opening quote, and a quote that is never closed takes the rest of the line, commas
// included.
TEST(PaybillCsvTest, QuotedFieldsKeepTheirCommasAndQuotes) {
  struct Case {
    const char* line;
    std::vector<std::string> fields;
  } cases[] = {
      {"a,b,c", {"a", "b", "c"}},
      {"QX1,\"5,000.00\"", {"QX1", "5,000.00"}},
      {"\"say \"\"hi\"\"\",x", {"say \"hi\"", "x"}},
      {"a,,", {"a", "", ""}},
      {"", {""}},
      {" a b ,c", {" a b ", "c"}},
      {"QX1, \"1,200\"", {"QX1", "1,200"}},
      {"\"unterminated,still one", {"unterminated,still one"}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitCsvFields(c.line), c.fields) << c.line;
}

// CR followed by LF counts as one break, and a break at the very end adds no empty line. Blank
// lines in the middle are kept, so positions in the result still match lines of the file.
TEST(PaybillCsvTest, LinesEndInCrLfLfOrCr) {
  EXPECT_EQ(SplitStatementLines("a\r\nb\nc\rd"), (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_EQ(SplitStatementLines("a\r\n\r\nb\r\n"), (std::vector<std::string>{"a", "", "b"}));
}

// The whole text must be a finite number: 12abc, nan and the overflowing 1e400 all give 0, which
// the import treats as no payment. A negative value is returned as it is, so callers must check
// the sign as well.
TEST(PaybillCsvTest, AmountsReadWithCommasAndOnlyAsPlainNumbers) {
  struct Case {
    const char* text;
    double value;
  } cases[] = {{"5,000.00", 5000}, {" 1200 ", 1200}, {"1,234,567.5", 1234567.5}, {"", 0},     {"abc", 0},
               {"12abc", 0},       {"0", 0},         {"-300", -300},            {"nan", 0}, {"1e400", 0}};
  for (const auto& c : cases) EXPECT_EQ(ParsePaybillAmount(c.text), c.value) << c.text;
}

// With a rent of 5,000 paid against 4,000, the extra 1,000 goes to utilities. A unit with no rent
// set takes the whole amount as rent, so nothing is lost from the sum.
TEST(PaybillCsvTest, RentIsFilledFirstUpToOneMonth) {
  struct Case {
    double amount, rent, rentPart, utilityPart;
  } cases[] = {{5000, 4000, 4000, 1000}, {3000, 4000, 3000, 0}, {4000, 4000, 4000, 0}, {3000, 0, 3000, 0}};
  for (const auto& c : cases) {
    TPaybillSplit s = SplitPaybillAmount(c.amount, c.rent);
    EXPECT_EQ(s.rentPart, c.rentPart);
    EXPECT_EQ(s.utilityPart, c.utilityPart);
  }
}

// Holds the three import counts so that a test can compare them in one go. They start at -1, which
// no import should report.
struct Counts {
  std::int32_t matched = -1, unmatched = -1, duplicates = -1;
  bool operator==(const Counts&) const = default;
  // GoogleTest finds this through the argument's type and prints the counts by value when a
  // comparison fails, instead of raw bytes.
  friend void PrintTo(const Counts& c, std::ostream* os) {
    *os << "{" << c.matched << ", " << c.unmatched << ", " << c.duplicates << "}";
  }
};

class PaybillTest : public testing::LedgerTest {
 protected:
  // Writes in binary mode so that the line breaks under test reach the file unchanged on every
  // platform.
  std::string WriteStatement(const std::string& name, const std::string& text) {
    std::string path = dir_ / name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  // A failed import is recorded but does not stop the test; the counts left behind then fail the
  // caller's own comparison too.
  Counts Import(const std::string& path) {
    Counts c;
    std::string error;
    EXPECT_TRUE(db_.ImportPaybillCsv(path, c.matched, c.unmatched, c.duplicates, error)) << error;
    return c;
  }
};

// One row that matches and one that does not. The first also needs a prefix removed from its
// account, lower case raised and a quoted comma kept inside its amount.
const char* kStatement =
    "ReceiptNo,CompletionTime,SenderPhone,SenderName,AccountHouseNo,AmountKES\r\n"
    "QX1,2025-03-01 10:00,0712345678,Payer One,hse a1,\"5,000.00\"\r\n"
    "QX2,2025-03-01 10:05,254799000000,Payer Two,Z9,1200\r\n";

TEST_F(PaybillTest, StatementIsMatchedParkedAndThenRecognisedAsDuplicates) {
  // The tenant's phone differs from the sender's on purpose, so only the account code can produce
  // the match. The balance of 5,000 equals the payment and should end at zero.
  std::int32_t a1 = AddUnit("A1", 4000, "Jane", "0711000000", 5000);
  std::string path = WriteStatement("statement.csv", kStatement);

  EXPECT_EQ(Import(path), (Counts{1, 1, 0}));
  auto r = db_.NewQuery("SELECT * FROM rent_receipts;");
  EXPECT_EQ(r.Int("unit_id"), a1);
  EXPECT_EQ(r.Text("mpesa_code"), "QX1");
  EXPECT_EQ(r.Text("payment_mode"), "M-Pesa Paybill");
  EXPECT_EQ(r.Real("rent_paid_kes"), 4000);
  EXPECT_EQ(r.Real("utility_paid_kes"), 1000);
  EXPECT_EQ(r.Real("deposit_paid_kes"), 0);
  // The note quotes the account as the payer typed it, not the normalised unit code.
  EXPECT_EQ(r.Text("notes"), "Matched from Paybill CSV (hse a1)");
  EXPECT_EQ(UnitReal(a1, "balance_kes"), 0);
  EXPECT_EQ(Count("sms_outbox", "category = 'RECEIPT'"), 1);

  auto parked = db_.NewQuery("SELECT * FROM mpesa_unmatched;");
  EXPECT_EQ(parked.Text("mpesa_code"), "QX2");
  EXPECT_EQ(parked.Text("status"), "OPEN");
  EXPECT_EQ(parked.Text("sender_phone"), "254799000000");
  EXPECT_EQ(parked.Text("sender_name"), "Payer Two");
  EXPECT_EQ(parked.Text("account_hint"), "Z9");
  EXPECT_EQ(parked.Real("amount_kes"), 1200);
  // The time has no seconds and is stored just as it came.
  EXPECT_EQ(parked.Text("tx_time"), "2025-03-01 10:05");
  EXPECT_EQ(parked.Text("matched_receipt_no"), "");

  std::string before = Snapshot();
  // QX1 is known from the receipts and QX2 from the parked rows, so both count as duplicates and
  // neither is written again.
  EXPECT_EQ(Import(path), (Counts{0, 0, 2}));
  EXPECT_EQ(Snapshot(), before);
}

// The account is tried first and the phone only when no unit has that code. A row that finds
// neither is parked, even when it carries no phone at all.
TEST_F(PaybillTest, AccountCodeWinsOverPhoneAndPhoneMatchesWhenNoCodeDoes) {
  std::int32_t b2 = AddUnit("B2", 3000, "Bee", "0722000002");
  std::int32_t c3 = AddUnit("C3", 6000, "See", "0733000003");
  std::string path = WriteStatement("s.csv",
                                    "QA1,t,0733000003,See,B2,3000\n"        // code B2, phone of C3's tenant
                                    "QA2,t,+254 733 000 003,See,ZZZ,500\n"  // no such code, C3's phone
                                    "QA3,t,,Nobody,,700\n");                // neither: parked
  EXPECT_EQ(Import(path), (Counts{2, 1, 0}));
  EXPECT_EQ(db_.NewQuery("SELECT unit_id FROM rent_receipts WHERE mpesa_code = 'QA1';").Int("unit_id"), b2);
  EXPECT_EQ(db_.NewQuery("SELECT unit_id FROM rent_receipts WHERE mpesa_code = 'QA2';").Int("unit_id"), c3);
  // The 500 is below C3's rent of 6,000, so all of it is rent.
  EXPECT_EQ(db_.NewQuery("SELECT rent_paid_kes FROM rent_receipts WHERE mpesa_code = 'QA2';").Real("rent_paid_kes"),
            500);
  EXPECT_EQ(Count("mpesa_unmatched", "mpesa_code = 'QA3' AND sender_phone = ''"), 1);
}

// Only the last two lines name a usable payment. The others fail on too few fields, an amount that
// is not positive or is out of range, or a code that is empty or a header word, and none of the
// three counts mentions them.
TEST_F(PaybillTest, LinesWithoutAUsablePaymentAreSkippedUncounted) {
  AddUnit("A1", 4000, "Jane");
  std::string path = WriteStatement("s.csv",
                                    "\xEF\xBB\xBFMpesaCode,Time,Phone,Name,Account,Amount\n"
                                    "   \n"
                                    "QB1,t,0700,n,A1\n"      // five fields
                                    "QB2,t,0700,n,A1,\n"     // empty amount
                                    "QB3,t,0700,n,A1,0\n"    // zero
                                    "QB4,t,0700,n,A1,abc\n"  // a word
                                    "QB5,t,0700,n,A1,-50\n"  // negative
                                    "QB7,t,0700,n,Z9,1000000000000.01\n"  // beyond the ledger's range
                                    ",t,0700,n,A1,100\n"     // no code
                                    "receiptno,t,0700,n,A1,100\n"
                                    "qb6,t,0700,n,A1,100,extra,columns\r"
                                    "QB6,t,0700,n,A1,100\r");  // the same code again in the same file
  // Codes are upper-cased before they are compared, so qb6 is stored as QB6 and the last line is
  // its duplicate. The extra columns on its line are ignored.
  EXPECT_EQ(Import(path), (Counts{1, 0, 1}));
  EXPECT_EQ(db_.NewQuery("SELECT mpesa_code FROM rent_receipts;").Text("mpesa_code"), "QB6");
}

// There is no header here to absorb the mark. If it stayed on the first field, the code would be
// stored with three stray bytes in front and a later import of QC1 would not see it as taken.
TEST_F(PaybillTest, ByteOrderMarkIsNotPartOfTheFirstCode) {
  AddUnit("A1", 4000, "Jane");
  std::string path = WriteStatement("bom.csv", "\xEF\xBB\xBFQC1,t,0700,n,A1,100\n");
  EXPECT_EQ(Import(path), (Counts{1, 0, 0}));
  EXPECT_EQ(Count("rent_receipts", "mpesa_code = 'QC1'"), 1);
}

TEST_F(PaybillTest, MissingFileAndRefusedReceipts) {
  std::int32_t m = 0, u = 0, d = 0;
  std::string error;
  std::string missing = dir_ / "nope.csv";
  // A missing file is an ordinary failure, told through the return value and the error text with
  // the path in it.
  EXPECT_FALSE(db_.ImportPaybillCsv(missing, m, u, d, error));
  EXPECT_EQ(error, "CSV file not found: " + missing);

  // A receipt the database refuses is counted nowhere and the import goes on.
  AddUnit("A1", 4000, "Jane");
  // Write returns something that tests true on failure, so ASSERT_FALSE means the trigger exists.
  // The trigger stands in for a database fault on exactly one code.
  ASSERT_FALSE(db_.Write(
      "CREATE TRIGGER refuse_qd1 BEFORE INSERT ON rent_receipts WHEN NEW.mpesa_code = 'QD1' "
      "BEGIN SELECT RAISE(ABORT, 'refused'); END;"));
  std::string path = WriteStatement("s.csv", "QD1,t,0700,n,A1,100\nQD2,t,0700,n,A1,100\n");
  EXPECT_EQ(Import(path), (Counts{1, 0, 0}));
}

// A receipt refused in the middle of a transaction of rows is undone alone: the rows before it
// in the same transaction, and the lines left out among them, are each counted once.
TEST_F(PaybillTest, ReceiptRefusedAmongOtherRowsIsUndoneAlone) {
  // No balance is given, so the unit starts at zero and the final figure shows exactly which
  // payments were applied.
  std::int32_t a1 = AddUnit("A1", 4000, "Jane");
  ASSERT_FALSE(db_.Write(
      "CREATE TRIGGER refuse_qm3 BEFORE INSERT ON rent_receipts WHEN NEW.mpesa_code = 'QM3' "
      "BEGIN SELECT RAISE(ABORT, 'refused'); END;"));
  // The six lines take each outcome in turn: matched, skipped for its status, duplicate of a row
  // not long before it, parked, refused by the trigger, and matched again after the refusal.
  const std::string text =
      "Receipt No.,Completion Time,Details,Transaction Status,Paid In,A/C No.\n"
      "QM1,2025-03-01 10:00:00,Pay Bill,Completed,100,A1\n"
      "QM9,2025-03-01 10:01:00,Pay Bill,Failed,100,A1\n"
      "QM1,2025-03-01 10:02:00,Pay Bill,Completed,100,A1\n"
      "QM2,2025-03-01 10:03:00,Pay Bill,Completed,100,Z9\n"
      "QM3,2025-03-01 10:04:00,Pay Bill,Completed,100,A1\n"
      "QM4,2025-03-01 10:05:00,Pay Bill,Completed,100,A1\n";
  Counts c;
  std::string error;
  TPaybillImportNotes notes;
  ASSERT_TRUE(db_.ImportPaybillStatement(text, c.matched, c.unmatched, c.duplicates, error, notes)) << error;
  // QM1 and QM4 match, QM2 is parked and the second QM1 is the duplicate. QM3 is in no count, and
  // QM9 appears only in the notes.
  EXPECT_EQ(c, (Counts{2, 1, 1}));
  ASSERT_EQ(notes.skipped.size(), 1u);
  EXPECT_EQ(notes.skipped[0].code, "QM9");
  // The inner query fixes the order before the codes are joined, so the text also shows the order
  // in which receipts were written.
  EXPECT_EQ(db_.NewQuery("SELECT group_concat(mpesa_code) AS codes FROM (SELECT mpesa_code FROM rent_receipts "
                         "ORDER BY id);")
                .Text("codes"),
            "QM1,QM4");
  EXPECT_EQ(Count("mpesa_unmatched", "mpesa_code = 'QM2'"), 1);
  // Two payments of 100 take the balance from 0 to -200, a credit. A trace of QM3 would make it
  // -300.
  EXPECT_EQ(UnitReal(a1, "balance_kes"), -200);
}

// The import writes through a page cache of its own size; every other request keeps the connection's.
TEST_F(PaybillTest, ImportGivesTheConnectionItsPageCacheBack) {
  auto cacheSize = [&] { return db_.NewQuery("PRAGMA cache_size;").Row().Int(0); };
  const std::int64_t before = cacheSize();
  AddUnit("A1", 4000, "Jane");
  EXPECT_EQ(Import(WriteStatement("s.csv", "QC1,t,0700,n,A1,100\n")), (Counts{1, 0, 0}));
  EXPECT_EQ(cacheSize(), before);

  // Unlike a refused receipt, a row that cannot be parked ends the import with an exception. The
  // cache size has to be restored on that way out as well.
  ASSERT_FALSE(db_.Write("CREATE TRIGGER refuse_park BEFORE INSERT ON mpesa_unmatched "
                         "BEGIN SELECT RAISE(ABORT, 'disk full'); END;"));
  Counts c;
  std::string error;
  EXPECT_THROW(db_.ImportPaybillCsv(WriteStatement("t.csv", "QC2,t,0700,n,Z9,100\n"), c.matched, c.unmatched,
                                    c.duplicates, error),
               sql::Error);
  EXPECT_EQ(cacheSize(), before);
}

// Assigning a parked row writes a receipt under the parked code and then marks the row with that
// receipt's number. The 1,200 is below one month's rent, so it is all rent and clears the balance.
TEST_F(PaybillTest, AssigningAParkedRowReceiptsItOnce) {
  std::int32_t a1 = AddUnit("A1", 4000, "Jane", "", 1200);
  std::string path = WriteStatement("statement.csv", "QX2,2025-03-01 10:05,254799000000,Payer Two,Z9,1200\n");
  ASSERT_EQ(Import(path), (Counts{0, 1, 0}));
  std::int32_t rowId = static_cast<std::int32_t>(db_.NewQuery("SELECT id FROM mpesa_unmatched;").Int("id"));

  TRentReceiptRecord r;
  std::string error;
  ASSERT_TRUE(db_.AssignUnmatched(rowId, a1, r, error)) << error;
  EXPECT_EQ(r.mpesa_code, "QX2");
  EXPECT_EQ(r.notes, "Assigned Paybill (Z9)");
  EXPECT_EQ(r.rent_paid_kes, 1200);
  EXPECT_EQ(r.utility_paid_kes, 0);
  EXPECT_EQ(r.payment_mode, "M-Pesa Paybill");
  EXPECT_EQ(UnitReal(a1, "balance_kes"), 0);
  auto row = db_.NewQuery("SELECT status, matched_receipt_no FROM mpesa_unmatched;");
  EXPECT_EQ(row.Text("status"), "MATCHED");
  // The link back to the receipt is what lets a reader trace a matched row to the payment it
  // became.
  EXPECT_EQ(row.Text("matched_receipt_no"), r.receipt_no);

  std::string before = Snapshot();
  // A row already matched, a zero id and an id that does not exist all get the same answer. The
  // first is the important one, as it stops a second receipt for the same money.
  for (std::int32_t id : {rowId, 0, 999}) {
    EXPECT_FALSE(db_.AssignUnmatched(id, a1, r, error));
    EXPECT_EQ(error, msg::kUnmatchedRowRequired);
  }
  EXPECT_EQ(Snapshot(), before);
}

TEST_F(PaybillTest, AssignmentToAMissingUnitOrAFailedStatusUpdateLeavesTheRowOpen) {
  std::int32_t a1 = AddUnit("A1", 4000, "Jane");
  ASSERT_EQ(Import(WriteStatement("s.csv", "QX9,t,0799,n,Z9,5000\n")), (Counts{0, 1, 0}));
  std::int32_t rowId = static_cast<std::int32_t>(db_.NewQuery("SELECT id FROM mpesa_unmatched;").Int("id"));
  TRentReceiptRecord r;
  std::string error;
  // The unit is checked before anything is written, so the row is still open for the next attempt
  // below.
  EXPECT_FALSE(db_.AssignUnmatched(rowId, 4242, r, error));
  EXPECT_EQ(error, msg::kRegisterUnitFirst);

  // When the row cannot be marked, the payment's receipt stands and the reply says so plainly.
  ASSERT_FALSE(db_.Write(
      "CREATE TRIGGER refuse_match BEFORE UPDATE ON mpesa_unmatched BEGIN SELECT RAISE(ABORT, 'disk I/O error'); "
      "END;"));
  std::int64_t receiptsBefore = Count("rent_receipts", "1=1");
  // False here does not mean that nothing happened. The receipt is kept and r is filled in,
  // because the error has to name the receipt that was saved.
  EXPECT_FALSE(db_.AssignUnmatched(rowId, a1, r, error));
  EXPECT_EQ(error, msg::PaybillRowNotMarked(r.receipt_no, "disk I/O error"));
  EXPECT_NE(error.find("was saved"), std::string::npos);
  EXPECT_EQ(Count("rent_receipts", "1=1"), receiptsBefore + 1);
  // The 5,000 is split as in an import: 4,000 fills the rent and 1,000 goes to utilities.
  EXPECT_EQ(r.rent_paid_kes, 4000);
  EXPECT_EQ(r.utility_paid_kes, 1000);
  EXPECT_EQ(Count("mpesa_unmatched", "status = 'OPEN'"), 1);

  // Assigning it again cannot receipt the same code twice.
  ASSERT_FALSE(db_.Write("DROP TRIGGER refuse_match;"));
  // The row is still open, so its status cannot stop this call. The code already used by the saved
  // receipt does, and the receipt count stays the same.
  EXPECT_FALSE(db_.AssignUnmatched(rowId, a1, r, error));
  EXPECT_EQ(error.rfind("DUPLICATE BLOCKED", 0), 0u) << error;
  EXPECT_EQ(Count("rent_receipts", "1=1"), receiptsBefore + 1);
}

// The statements above, each with the ledger it was imported into, imported whole and in
// transactions of 1, 2 and 3 rows: the counts, every row written and what the import raised
// must not depend on how it was cut.
TEST(PaybillPacingTest, CountsAndRowsAreTheSameHoweverTheImportIsCut) {
  using Setup = std::function<void(TZidiDB&)>;
  // Units are made through the database directly because every run below builds a new one, without
  // the shared fixture. The lambda returns nothing, as ASSERT_TRUE requires, and a failure leaves
  // only the lambda.
  auto unit = [](TZidiDB& db, const std::string& code, double rent, const std::string& tenant,
                 const std::string& phone = "", double balance = 0) {
    std::string error;
    ASSERT_TRUE(db.SaveUnit(code, "", rent, 0, 0, tenant, phone, 0, balance, error)) << error;
  };
  // Makes a setup step from a trigger's text. It keeps just the pointer, so the text must outlive
  // the step; string literals do.
  auto refuse = [](const char* trigger) { return [trigger](TZidiDB& db) { ASSERT_FALSE(db.Write(trigger)); }; };
  struct Case {
    std::string text;
    std::vector<Setup> setup;
  } cases[] = {
      {kStatement, {[&](TZidiDB& db) { unit(db, "A1", 4000, "Jane", "0711000000", 5000); }}},
      {"QA1,t,0733000003,See,B2,3000\nQA2,t,+254 733 000 003,See,ZZZ,500\nQA3,t,,Nobody,,700\n",
       {[&](TZidiDB& db) { unit(db, "B2", 3000, "Bee", "0722000002"); },
        [&](TZidiDB& db) { unit(db, "C3", 6000, "See", "0733000003"); }}},
      {"\xEF\xBB\xBFMpesaCode,Time,Phone,Name,Account,Amount\n   \nQB1,t,0700,n,A1\nQB2,t,0700,n,A1,\n"
       "QB3,t,0700,n,A1,0\nQB4,t,0700,n,A1,abc\nQB5,t,0700,n,A1,-50\n,t,0700,n,A1,100\nreceiptno,t,0700,n,A1,100\n"
       "qb6,t,0700,n,A1,100,extra,columns\rQB6,t,0700,n,A1,100\r",
       {[&](TZidiDB& db) { unit(db, "A1", 4000, "Jane"); }}},
      // One unit paid again and again, so each receipt builds on the balance the one before left.
      {"QE1,t,0700,n,A1,2500\nQE2,t,0700,n,A1,2500\nQE3,t,0700,n,hse a1,9000\nQE4,t,0711,n,,700\n"
       "QE5,t,0799,n,Z1,50\nQE2,t,0700,n,A1,2500\nQE6,t,0700,n,A1,1\n",
       {[&](TZidiDB& db) { unit(db, "A1", 4000, "Jane", "0711", 8000); }}},
      // A receipt the database refuses is undone alone; a row that cannot be parked ends the
      // import with an error, the lines before it imported.
      {"QD1,t,0700,n,A1,100\nQD2,t,0700,n,A1,100\nQD3,t,0700,n,Z9,100\nQD4,t,0700,n,Z9,100\nQD5,t,0700,n,A1,1\n",
       {[&](TZidiDB& db) { unit(db, "A1", 4000, "Jane"); },
        refuse("CREATE TRIGGER refuse_qd1 BEFORE INSERT ON rent_receipts WHEN NEW.mpesa_code = 'QD1' "
               "BEGIN SELECT RAISE(ABORT, 'refused'); END;"),
        refuse("CREATE TRIGGER refuse_qd4 BEFORE INSERT ON mpesa_unmatched WHEN NEW.mpesa_code = 'QD4' "
               "BEGIN SELECT RAISE(ABORT, 'disk full'); END;")}},
  };
  for (const Case& c : cases) {
    // The outcome of the first run, which later runs must equal. It is empty until that run ends,
    // so the default pacing, first in the list, sets the standard.
    std::optional<std::string> whole;
    for (std::int32_t rows : {TImportPacing::kDefaultRows, 1, 2, 3}) {
      // The clock is fixed and the database new for each run, so stored times and row ids cannot
      // differ for reasons other than the pacing.
      ScopedClock clock(testing::LocalTime(2025, 3, 15));
      testing::TempDir dir;
      TZidiDB db(dir / "kodiva.sqlite3");
      for (const Setup& setup : c.setup) setup(db);
      std::string path = dir / "statement.csv";
      std::ofstream(path, std::ios::binary) << c.text;
      TImportPacing pacing;
      pacing.rowsPerTransaction = rows;
      std::string outcome;
      for (int round = 0; round < 2; ++round) {  // the second import finds every code taken
        Counts n;
        std::string error;
        // An exception becomes part of the outcome text. A case that fails must therefore fail
        // with the same message at every pacing, and the snapshot still shows which rows were kept
        // before it.
        try {
          EXPECT_TRUE(db.ImportPaybillCsv(path, n.matched, n.unmatched, n.duplicates, error, pacing)) << error;
          outcome += std::to_string(n.matched) + "/" + std::to_string(n.unmatched) + "/" +
                     std::to_string(n.duplicates) + "\n";
        } catch (const sql::Error& raised) {
          outcome += std::string("raised ") + raised.what() + "\n";
        }
      }
      // Taken after both rounds, so it also catches rows that a repeated import would have added.
      outcome += testing::LedgerSnapshot(db);
      if (!whole) whole = outcome;
      EXPECT_EQ(outcome, *whole) << "in transactions of " << rows << " rows:\n" << c.text;
    }
    // Without this, a case whose every row was rejected would compare equal at each pacing and
    // prove nothing.
    EXPECT_NE(whole->find("rent_receipts:|"), std::string::npos) << "the statement wrote no receipt: " << c.text;
  }
}

// The import writes its receipts from the unit and code it has already read; every row must come
// out as the same payment recorded one at a time would leave it: the unit's balance carried from
// receipt to receipt, the tenant's name or the unit's stand-in for it, a message only where the
// tenant has a phone.
TEST(PaybillImportReceiptsTest, ImportedReceiptsAreThoseRecordedOneByOne) {
  // A1 is paid three times with other units in between, so its balance must be carried across rows
  // that do not concern it. RA3 has an unknown account and finds B2 by phone.
  const std::string text =
      "RA1,t,0700,n,A1,2500\nRA2,t,0700,n,hse a1,9000\nRA3,t,0722000002,n,ZZZ,700\nRA4,t,0700,n,C3,6000\n"
      "RA5,t,0700,n,A1,1\n";
  // The same payments for the manual path, with the unit already worked out. The account is kept
  // beside it because the receipt's note quotes the text as written.
  struct Paid {
    const char* code;
    const char* unit;
    double amount;
    const char* account;
  };
  const Paid paid[] = {{"RA1", "A1", 2500, "A1"},
                       {"RA2", "A1", 9000, "hse a1"},
                       {"RA3", "B2", 700, "ZZZ"},
                       {"RA4", "C3", 6000, "C3"},
                       {"RA5", "A1", 1, "A1"}};
  auto ledger = [](TZidiDB& db) {
    std::string error;
    ASSERT_TRUE(db.SaveUnit("A1", "", 4000, 0, 0, "Jane", "0711000001", 0, 8000, error)) << error;
    ASSERT_TRUE(db.SaveUnit("B2", "", 3000, 0, 0, "   ", "0722000002", 500, -200, error)) << error;
    ASSERT_TRUE(db.SaveUnit("C3", "", 5000, 0, 0, "No Phone", "", 0, 0, error)) << error;
  };
  // One clock spans both ledgers, since the snapshots would otherwise differ in their times.
  ScopedClock clock(testing::LocalTime(2025, 3, 15));

  testing::TempDir importedDir;
  TZidiDB imported(importedDir / "kodiva.sqlite3");
  ledger(imported);
  std::string path = importedDir / "statement.csv";
  std::ofstream(path, std::ios::binary) << text;
  Counts n;
  std::string error;
  ASSERT_TRUE(imported.ImportPaybillCsv(path, n.matched, n.unmatched, n.duplicates, error)) << error;
  EXPECT_EQ(n, (Counts{5, 0, 0}));

  testing::TempDir recordedDir;
  TZidiDB recorded(recordedDir / "kodiva.sqlite3");
  ledger(recorded);
  for (const Paid& p : paid) {
    auto unit = recorded.NewQuery("SELECT id, monthly_rent FROM units WHERE unit_code = :c;", {{"c", p.unit}});
    // The manual path has to split the amounts itself, as the import does. RA2's 9,000 against a
    // rent of 4,000 gives 4,000 and 5,000, and RA4's 6,000 against 5,000 gives 5,000 and 1,000.
    TPaybillSplit split = SplitPaybillAmount(p.amount, unit.Real("monthly_rent"));
    TRentReceiptRecord receipt;
    ASSERT_TRUE(recorded.RecordPayment(static_cast<std::int32_t>(unit.Int("id")), msg::kPaybillPaymentMode, p.code,
                                       split.rentPart, split.utilityPart, 0, msg::MatchedFromPaybillNote(p.account),
                                       receipt, error))
        << error;
  }
  // Compares everything the snapshot holds. A1's balance, for one, must go from 8,000 to 5,500,
  // then -3,500 and -3,501 in both ledgers.
  EXPECT_EQ(testing::LedgerSnapshot(imported), testing::LedgerSnapshot(recorded));
  // Three messages for A1 and one for B2; C3's tenant has no phone.
  EXPECT_EQ(imported.NewQuery("SELECT COUNT(*) AS n FROM sms_outbox;").Int("n"), 4);
}

TEST_F(PaybillTest, ProgressIsReportedBetweenTransactionsOutsideThem) {
  AddUnit("A1", 4000, "Jane");
  std::string text = "header,that,is,not,a,payment\n";
  // Odd numbers go to A1 and even ones to Z9, which does not exist. That makes four receipts and
  // three parked rows, and shows that both kinds count towards a transaction's size.
  for (int i = 1; i <= 7; ++i) text += "QF" + std::to_string(i) + ",t,0700,n," + (i % 2 ? "A1" : "Z9") + ",100\n";
  std::string path = WriteStatement("s.csv", text);
  std::vector<TImportProgress> seen;
  TImportPacing pacing;
  pacing.rowsPerTransaction = 3;
  pacing.betweenTransactions = [&](const TImportProgress& p) {
    seen.push_back(p);
    // Nothing of the import is left uncommitted here: another request may write meanwhile.
    std::string error;
    // This write goes through the same connection in the middle of the import, and it has to
    // succeed there without disturbing the rows still to come.
    EXPECT_TRUE(db_.SaveUnit("B" + std::to_string(seen.size()), "", 100, 0, 0, "", "", 0, 0, error)) << error;
  };
  Counts c;
  std::string error;
  ASSERT_TRUE(db_.ImportPaybillCsv(path, c.matched, c.unmatched, c.duplicates, error, pacing)) << error;
  EXPECT_EQ(c, (Counts{4, 3, 0}));
  ASSERT_EQ(seen.size(), 2u);  // after rows 3 and 6, not after the last
  EXPECT_EQ(seen[0].linesDone, 4);
  EXPECT_EQ(seen[1].linesDone, 7);
  EXPECT_LT(seen[0].bytesDone, seen[1].bytesDone);
  EXPECT_LT(seen[1].bytesDone, seen[1].bytesTotal);
  // The total equals the text's length only because this text uses single-byte line breaks and has
  // no byte-order mark.
  EXPECT_EQ(seen[1].bytesTotal, static_cast<std::int64_t>(text.size()));
  // Both units written from the callback survive, so the import's later transaction did not undo
  // them.
  EXPECT_EQ(Count("units", "unit_code LIKE 'B%'"), 2);
}

// A statement imported from memory reports its progress as the saved file (one byte per line
// break, no byte-order mark) would, whichever line breaks it came with.
TEST(PaybillImportProgressTest, ProgressCountsLinesAsTheSavedStatementDoes) {
  // Imports the same five payments with a given line break and file start, and returns every
  // progress report as one string, so that the variants can be compared directly.
  auto progressOf = [](const std::string& lineBreak, const std::string& start) {
    ScopedClock clock(testing::LocalTime(2025, 3, 15));
    testing::TempDir dir;
    TZidiDB db(dir / "kodiva.sqlite3");
    std::string error;
    EXPECT_TRUE(db.SaveUnit("A1", "", 4000, 0, 0, "Jane", "", 0, 0, error)) << error;
    // The second break leaves an empty line after the header. It holds no payment but still counts
    // as a line and as one byte.
    std::string text = start + "ReceiptNo,t,p,n,a,amount" + lineBreak + lineBreak;
    for (int i = 1; i <= 5; ++i) text += "QP" + std::to_string(i) + ",t,0700,n,A1,100" + lineBreak;
    std::string seen;
    TImportPacing pacing;
    // Five rows in pairs give reports after the second and fourth; the fifth row ends the import
    // and is not reported.
    pacing.rowsPerTransaction = 2;
    pacing.betweenTransactions = [&](const TImportProgress& p) {
      seen += std::to_string(p.linesDone) + ":" + std::to_string(p.bytesDone) + "/" + std::to_string(p.bytesTotal) + " ";
    };
    std::int32_t m = 0, u = 0, d = 0;
    TPaybillImportNotes notes;
    EXPECT_TRUE(db.ImportPaybillStatement(text, m, u, d, error, notes, pacing)) << error;
    EXPECT_EQ(m, 5);
    return seen;
  };
  // Lines of 24 and 0 bytes, then five of 19: told after the rows on lines 4 and 6 of 7.
  const std::string expected = "4:66/126 6:106/126 ";
  // The header and the empty line take 25 and 1 bytes, and each payment 20. Two payments bring 26
  // to 66, two more to 106, and the fifth to the total of 126.
  EXPECT_EQ(progressOf("\n", ""), expected);
  EXPECT_EQ(progressOf("\r\n", ""), expected);
  EXPECT_EQ(progressOf("\r", ""), expected);
  EXPECT_EQ(progressOf("\r\n", "\xEF\xBB\xBF"), expected);
}

TEST_F(PaybillTest, TemplateHoldsExactlyTheHeaderLine) {
  // Neither folder in this path exists yet, so writing the template has to create them both.
  std::string path = dir_ / "exports/new/paybill_template.csv";
  std::ofstream(dir_ / "old.csv") << "stale";
  ASSERT_TRUE(TZidiDB::WritePaybillTemplate(path));
  ASSERT_TRUE(TZidiDB::WritePaybillTemplate(path));  // replaces, never appends
  // Read in binary mode so that the CR before the line feed is seen and not translated away.
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "ReceiptNo,CompletionTime,SenderPhone,SenderName,AccountHouseNo,AmountKES\r\n");

  std::int32_t m = 0, u = 0, d = 0;
  std::string error;
  // An untouched template is a valid statement with no payments: the import succeeds and all
  // counts are set to zero.
  EXPECT_TRUE(db_.ImportPaybillCsv(path, m, u, d, error));
  EXPECT_EQ(m + u + d, 0);

  std::ofstream(dir_ / "blocker") << "a file where a folder should be";
  // A plain file stands where the parent folder would go, so the folder cannot be made. The
  // failure comes back as false, not as an exception.
  EXPECT_FALSE(TZidiDB::WritePaybillTemplate(dir_ / "blocker/template.csv"));
}

}  // namespace
}  // namespace kodiva
