/*
 * Covers the organisation statement exported from the M-Pesa portal, first as text and then as an
 * import into a ledger. The text tests check the steps a row passes through: its time is
 * normalised, the paying party is split into phone and name, and the header decides the format and
 * which column holds what. The import tests then follow the rows of a fixture file to a receipt, a
 * parked row, a duplicate or a skipped row with its reason. Both import tests compare ledger
 * snapshots to show that repeated or refused files write nothing.
 */
#include <filesystem>
#include <fstream>

#include "ledger/messages.h"
#include "ledger/mpesa_org_statement.h"
#include "ledger_fixture.h"

namespace kodiva {
namespace {

// Built from the source directory set at compile time, so the test finds the file from whatever
// folder it is run in.
const std::string kFixture = std::string(KODIVA_SOURCE_DIR) + "/tests/fixtures/mpesa_org_statement.csv";

// Dates with the year last are read day first, so 02/03/2025 is 2 March. Text that fits no form,
// including one that mixes its separators, comes back unchanged instead of being dropped.
TEST(OrgStatementTextTest, TimesInEveryFormBecomeOne) {
  struct Case {
    const char* text;
    const char* normal;
  } cases[] = {
      {"2025-03-01 09:15:02", "2025-03-01 09:15:02"}, {"02/03/2025 14:20:11", "2025-03-02 14:20:11"},
      {"03-03-2025 08:00:00", "2025-03-03 08:00:00"}, {" 31/12/2024 ", "2024-12-31"},
      {"March 3rd", "March 3rd"},                      {"03/03-2025 08:00", "03/03-2025 08:00"},
  };
  for (const auto& c : cases) EXPECT_EQ(NormalizeStatementTime(c.text), c.normal) << c.text;
}

// The local 07 start becomes 2547 even when the middle digits are masked. A short number such as
// 247247 is kept as it stands, and text without a leading number is all name.
TEST(OrgStatementTextTest, PayerPhoneAndNameAreSeparated) {
  struct Case {
    const char* text;
    const char* phone;
    const char* name;
  } cases[] = {
      {"2547******123 - JOHN DOE", "2547******123", "JOHN DOE"},
      {"07******123 - JANE", "2547******123", "JANE"},
      {"0712345678 - PAYER ONE", "254712345678", "PAYER ONE"},
      {"247247 - EQUITY BANK", "247247", "EQUITY BANK"},
      {"2547******123", "2547******123", ""},
      {"MERCHANT LTD", "", "MERCHANT LTD"},
  };
  for (const auto& c : cases) {
    TStatementParty party = ParseStatementParty(c.text);
    EXPECT_EQ(party.phone, c.phone) << c.text;
    EXPECT_EQ(party.name, c.name) << c.text;
  }
}

// A mask needs at least four digits shown in front and three at the end. The count of stars is not
// compared with the digits hidden: 2547123 fits with none hidden, while 254123 is too short to
// hold both visible ends without overlapping.
TEST(OrgStatementTextTest, MaskedPhoneFitsOnlyOnBothVisibleEnds) {
  struct Case {
    const char* mask;
    const char* phone;
    bool fits;
  } cases[] = {
      {"2547******123", "254712345123", true},  {"2547******123", "254712345124", false},
      {"2547******123", "254812345123", false}, {"254712***123", "254712000123", true},
      {"25******123", "254712345123", false},   // too few digits shown at the front
      {"2547******12", "254712345612", false},  // too few digits shown at the end
      {"2547******123", "2547123", true},      {"2547******123", "254123", false},
      {"254712345123", "254712345123", false},  // not masked: the exact-phone rule applies instead
  };
  for (const auto& c : cases) EXPECT_EQ(MaskedPhoneFits(c.mask, c.phone), c.fits) << c.mask << " " << c.phone;
}

TEST(OrgStatementTextTest, HeaderIsFoundWhereverItStandsAndTellsTheFormat) {
  std::string header =
      "Receipt No.,Completion Time,Initiation Time,Details,Transaction Status,Paid In,Withdrawn,Balance,"
      "Balance Confirmed,Reason Type,Other Party Info,Linked Transaction ID,A/C No.";
  // The account is the thirteenth column, so the run of empty fields before A1 has to keep its
  // exact length for the value to land under A/C No.
  TStatementRead first = ReadPaybillStatement(header + "\nQ1,2025-01-01 10:00:00,,x,Completed,100,,,,,,,A1\n");
  EXPECT_TRUE(first.organisationStatement);
  ASSERT_EQ(first.rows.size(), 1u);
  EXPECT_EQ(first.rows[0].account, "A1");

  // Lower case, extra spaces, columns in another order, after a preamble and a byte-order mark.
  TStatementRead shuffled = ReadPaybillStatement(
      "\xEF\xBB\xBFOrganisation Name:,X\nShort Code:,1\n paid in , RECEIPT NO.,details,transaction status,"
      "completion time\n\"1,500.00\",q2,Pay Bill Online from 0712******89 - AMY Acc. hse c1,Completed,01-02-2025\n");
  EXPECT_TRUE(shuffled.organisationStatement);
  ASSERT_EQ(shuffled.rows.size(), 1u);
  // This header has no account or other-party column, so account, phone and name are all taken
  // from the details text. The code is upper-cased but the account keeps its case.
  const TStatementRow& row = shuffled.rows[0];
  EXPECT_EQ(row.code, "Q2");
  EXPECT_EQ(row.amount, 1500);
  EXPECT_EQ(row.account, "hse c1");
  EXPECT_EQ(row.phone, "254712******89");
  EXPECT_EQ(row.name, "AMY");
  EXPECT_EQ(row.time, "2025-02-01");

  TStatementRead six = ReadPaybillStatement("ReceiptNo,CompletionTime,SenderPhone,SenderName,AccountHouseNo,AmountKES\n");
  // The six-column format is recognised from its header alone, with no rows below it; the flag
  // tells the two formats apart.
  EXPECT_TRUE(six.recognised);
  EXPECT_FALSE(six.organisationStatement);
  for (const char* neither : {"", "Date,Description,Amount\n2025-01-01,Rent,5000\n", "just some words\n"})
    EXPECT_FALSE(ReadPaybillStatement(neither).recognised) << neither;
}

// Runs imports against the fresh ledger of the base fixture and gathers counts and notes in one
// value.
class OrgStatementImportTest : public testing::LedgerTest {
 protected:
  struct Outcome {
    // The counts start at -1 so that one the import never sets cannot pass for a zero.
    std::int32_t matched = -1, unmatched = -1, duplicates = -1;
    TPaybillImportNotes notes;
  };
  Outcome Import(const std::string& path) {
    Outcome o;
    std::string error;
    EXPECT_TRUE(db_.ImportPaybillCsv(path, o.matched, o.unmatched, o.duplicates, error, o.notes)) << error;
    return o;
  }
};

TEST_F(OrgStatementImportTest, PortalStatementImportsWithExactCountsAndOnlyOnce) {
  // The tenants' phones are chosen for the masks: only Jane's fits 2547******123, while Mary's and
  // Mark's both fit 2547******789.
  std::int32_t a1 = AddUnit("A1", 10000, "Jane Wanjiku", "0712 345 123");
  std::int32_t b4 = AddUnit("B4", 15000, "John Doe", "0722 000 456");
  AddUnit("C2", 8000, "Mary Achieng", "0733 111 789");
  AddUnit("C3", 8000, "Mark Otieno", "0733 999 789");
  // This code is in the ledger before the import starts. The LIKE 'RCA1%' filter further down
  // keeps its receipt out of the list of imported ones.
  TRentReceiptRecord earlier;
  std::string error;
  ASSERT_TRUE(db_.RecordPayment(a1, "M-Pesa", "RCA0999999", 3000, 0, 0, "", earlier, error)) << error;

  Outcome first = Import(kFixture);
  EXPECT_EQ(first.matched, 3);
  EXPECT_EQ(first.unmatched, 2);
  EXPECT_EQ(first.duplicates, 1);
  EXPECT_TRUE(first.notes.organisationStatement);
  std::vector<std::pair<std::string, std::string>> skipped;
  // Codes and reasons are compared as one ordered list, so a missing, extra or misplaced skipped
  // row fails the test.
  for (const TSkippedStatementRow& s : first.notes.skipped) skipped.emplace_back(s.code, s.reason);
  EXPECT_EQ(skipped, (std::vector<std::pair<std::string, std::string>>{
                         {"RCA1000005", msg::StatementRowNotCompleted("Failed")},
                         {"RCA1000006", msg::kStatementRowNothingPaidIn},
                         {"RCA1000007", msg::kStatementRowNothingPaidIn},
                         {"RCA1000008", msg::kStatementRowReversed},
                         {"RCA1000009", msg::kStatementRowNothingPaidIn},
                     }));
  EXPECT_EQ(first.notes.skipped[0].line, 11);  // counted from the top of the file, preamble included

  // By account, by the account written in the details, and by the one tenant the masked phone fits.
  auto receipts = db_.NewQuery("SELECT * FROM rent_receipts WHERE mpesa_code LIKE 'RCA1%' ORDER BY mpesa_code;");
  std::vector<std::tuple<std::string, std::int64_t, double, double>> got;
  for (; !receipts.Eof(); receipts.Next())
    got.emplace_back(receipts.Text("mpesa_code"), receipts.Int("unit_id"), receipts.Real("rent_paid_kes"),
                     receipts.Real("utility_paid_kes"));
  // The split looks at one payment at a time. B4's 15,500 fills its 15,000 rent and leaves 500 for
  // utilities, while A1's later 2,000 is again all rent although 10,000 was already paid.
  EXPECT_EQ(got, (std::vector<std::tuple<std::string, std::int64_t, double, double>>{
                     {"RCA1000001", a1, 10000, 0}, {"RCA1000002", b4, 15000, 500}, {"RCA1000003", a1, 2000, 0}}));

  // A masked phone that fits two tenants, and one that fits none, are parked as they came.
  auto parked = db_.NewQuery("SELECT * FROM mpesa_unmatched ORDER BY mpesa_code;");
  EXPECT_EQ(parked.Text("mpesa_code"), "RCA1000004");
  EXPECT_EQ(parked.Text("sender_phone"), "2547******789");
  // The sender's name matches a tenant here, yet the row is still parked: a name does not settle
  // which of two fitting phones is meant.
  EXPECT_EQ(parked.Text("sender_name"), "MARK OTIENO");
  EXPECT_EQ(parked.Text("account_hint"), "ZZ");
  EXPECT_EQ(parked.Real("amount_kes"), 8000);
  EXPECT_EQ(parked.Text("tx_time"), "2025-03-04 18:45:30");
  parked.Next();
  EXPECT_EQ(parked.Text("mpesa_code"), "RCA1000010");
  EXPECT_EQ(parked.Text("tx_time"), "2025-03-10 07:05:00");
  EXPECT_EQ(parked.Real("amount_kes"), 6500);

  std::string before = Snapshot();
  Outcome second = Import(kFixture);
  EXPECT_EQ(second.matched, 0);
  EXPECT_EQ(second.unmatched, 0);
  // The six are the three receipts, the two parked rows and the earlier duplicate. Skipped rows
  // leave no code in the ledger, so the same five are reported as skipped again.
  EXPECT_EQ(second.duplicates, 6);
  EXPECT_EQ(second.notes.skipped.size(), 5u);
  EXPECT_EQ(Snapshot(), before);
}

// The file has a header and a plausible payment, but no known set of columns. The refusal has to
// come before anything is written, which the equal snapshots show.
TEST_F(OrgStatementImportTest, AFileOfNeitherFormatIsRefusedWithTheSentence) {
  AddUnit("A1", 1000);
  std::string path = dir_ / "bank.csv";
  std::ofstream(path) << "Date,Description,Debit,Credit\n2025-03-01,Rent A1,,1000\n";
  std::string before = Snapshot();
  std::int32_t m = 0, u = 0, d = 0;
  std::string error;
  EXPECT_FALSE(db_.ImportPaybillCsv(path, m, u, d, error));
  EXPECT_EQ(error, msg::kStatementNotRecognised);
  EXPECT_EQ(Snapshot(), before);
}

}  // namespace
}  // namespace kodiva
