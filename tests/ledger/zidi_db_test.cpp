/*
 * Tests the database beneath the ledger: creating the schema and the single profile row, keeping
 * data across a reopening, enforcing constraints, undoing failed writes and emptying the log on
 * closing. Tests that reopen a file put the first TZidiDB in an inner block, so it is closed
 * before the next step. Write and WriteAll return an empty WriteError on success and the
 * database's message on failure, which is why success is checked with ASSERT_FALSE.
 */
#include "ledger/zidi_db.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/temp_dir.h"

namespace kodiva {
namespace {

using testing::TempDir;

// Lists tables, indexes and triggers as "type:name" in the order they were created, leaving out
// SQLite's own objects. A schema change therefore has to be entered at the matching place in the
// expected list below.
std::vector<std::string> SchemaObjects(TZidiDB& db) {
  std::vector<std::string> names;
  for (auto q = db.NewQuery("SELECT type || ':' || name AS n FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' "
                            "ORDER BY rowid;");
       !q.Eof(); q.Next())
    names.push_back(q.Text("n"));
  return names;
}

TEST(ZidiDbTest, FreshDatabaseHasTheSchemaAndOneSeededProfile) {
  // dir is declared before db and so is destroyed after it, which means the database is closed
  // before its folder object goes away.
  TempDir dir;
  std::string path = dir / "data/nested/kodiva.sqlite3";  // folders do not exist yet
  TZidiDB db(path);
  EXPECT_EQ(SchemaObjects(db),
            (std::vector<std::string>{"table:property_settings", "table:units", "index:idx_units_phone",
                                      "table:monthly_bills", "table:rent_receipts", "table:mpesa_unmatched",
                                      "index:idx_unmatched_status", "table:sms_outbox", "table:zidi_expenses",
                                      "index:idx_expenses_date", "table:deposit_settlements",
                                      "index:idx_settlements_date",
                                      "table:ledger_totals", "trigger:ledger_totals_receipt_in",
                                      "trigger:ledger_totals_receipt_out", "trigger:ledger_totals_receipt_edit",
                                      "trigger:ledger_totals_expense_in", "trigger:ledger_totals_expense_out",
                                      "trigger:ledger_totals_expense_edit", "trigger:ledger_totals_unmatched_in",
                                      "trigger:ledger_totals_unmatched_out", "trigger:ledger_totals_unmatched_edit",
                                      "trigger:ledger_totals_sms_in", "trigger:ledger_totals_sms_out",
                                      "trigger:ledger_totals_sms_edit"}));
  auto q = db.NewQuery("SELECT COUNT(*) AS c, MIN(id) AS i FROM property_settings;");
  EXPECT_EQ(q.Int("c"), 1);
  EXPECT_EQ(q.Int("i"), 1);
  // SQLite keeps this setting per connection, so it is read through db itself and not through a
  // second connection.
  EXPECT_EQ(db.NewQuery("PRAGMA foreign_keys;").Int("foreign_keys"), 1);
  EXPECT_EQ(db.NewQuery("PRAGMA journal_mode;").Text("journal_mode"), "wal");
}

// A ledger from before the running totals were kept has them counted when it is next opened.
TEST(ZidiDbTest, ALedgerWrittenBeforeTheTotalsWereKeptIsCountedOnOpening) {
  TempDir dir;
  std::string path = dir / "kodiva.sqlite3";
  {
    TZidiDB db(path);
    std::string error;
    ASSERT_TRUE(db.SaveUnit("A1", "", 4000, 0, 0, "Jane", "0711000000", 0, 0, error)) << error;
    TRentReceiptRecord r;
    // Unit id 1 is the A1 just saved, the first row of a new database. The amounts end in .5 and
    // .25, which a double holds exactly, so the sums can be compared with EXPECT_EQ.
    ASSERT_TRUE(db.RecordPayment(1, "Cash", "", 4000.5, 250.25, 0, "", r, error)) << error;
    ASSERT_TRUE(db.RecordPayment(1, "M-Pesa", "QK1", 100, 0, 1000, "", r, error)) << error;
    std::int32_t id = 0;
    ASSERT_TRUE(db.AddExpense("", "", "", "", 333.33, "", "", id, error)) << error;
    std::vector<std::string> triggers;
    // The names are gathered first, so that no query is still reading the schema while the
    // triggers are dropped.
    for (auto q = db.NewQuery("SELECT name FROM sqlite_master WHERE type = 'trigger';"); !q.Eof(); q.Next())
      triggers.push_back(q.Text("name"));
    ASSERT_FALSE(db.WriteAll([&](TZidiWrite& w) {
      for (const std::string& name : triggers) w.Execute("DROP TRIGGER " + name + ";");
      w.Execute("DROP TABLE ledger_totals;");
    }));
  }
  // With the totals table gone, opening has to rebuild it from the stored rows: 4000.5 + 250.25
  // and 100 + 1000 make up the collected sum. Two messages are pending because Jane has a phone
  // and paid twice.
  TZidiDB db(path);
  TPortfolioSummary s = db.GetSummary();
  EXPECT_EQ(s.receiptCount, 2);
  EXPECT_EQ(s.totalCollectedKES, 4250.75 + 1100);
  EXPECT_EQ(s.rentCollectedKES, 4100.5);
  EXPECT_EQ(s.waterGarbageCollectedKES, 250.25);
  EXPECT_EQ(s.depositCollectedKES, 1000);
  EXPECT_EQ(s.pendingSmsCount, 2);
  EXPECT_EQ(s.totalExpensesKES, 333.33);
}

TEST(ZidiDbTest, ReopeningKeepsTablesRowsAndTheProfile) {
  TempDir dir;
  std::string path = dir / "kodiva.sqlite3";
  {
    TZidiDB db(path);
    TPropertySettings s = db.LoadSettings();
    s.propertyName = "Baraka Court";
    std::string error;
    ASSERT_TRUE(db.SaveSettings(s, error)) << error;
    ASSERT_FALSE(db.Write("INSERT INTO units (unit_code, monthly_rent, updated_at) VALUES ('A1', 9000, 'x');"));
  }
  TZidiDB db(path);
  EXPECT_EQ(db.LoadSettings().propertyName, "Baraka Court");
  EXPECT_EQ(db.NewQuery("SELECT COUNT(*) AS c FROM units;").Int("c"), 1);
  // The count would be 2 if opening an existing file added the profile again.
  EXPECT_EQ(db.NewQuery("SELECT COUNT(*) AS c FROM property_settings;").Int("c"), 1);
}

TEST(ZidiDbTest, ConstraintsRefuseWhatTheLedgerMustNeverHold) {
  TempDir dir;
  TZidiDB db(dir / "kodiva.sqlite3");
  // The profile table holds one row, and its CHECK constraint turns away a row with id 2 even
  // though every text column is filled.
  WriteError secondProfile = db.Write(
      "INSERT INTO property_settings (id, property_name, property_type, tagline, location_line, phone_email, "
      "landlord_kra_pin, paybill_details, receipt_note, unit_singular, unit_plural, service_label, sign1_title, "
      "sign2_title, sign3_title) VALUES (2,'x','x','x','x','x','x','x','x','x','x','x','x','x','x');");
  ASSERT_TRUE(secondProfile);
  EXPECT_NE(secondProfile->find("CHECK constraint failed"), std::string::npos) << *secondProfile;

  ASSERT_FALSE(db.Write("INSERT INTO units (unit_code, monthly_rent, updated_at) VALUES ('A1', 9000, 'x');"));
  const std::string receipt =
      "INSERT INTO rent_receipts (receipt_no, unit_id, tenant_name, payment_mode, mpesa_code, total_paid_kes, "
      "created_at) VALUES (:no, 1, 'T', 'Cash', :code, 10, 'x');";
  // A UNIQUE column in SQLite accepts repeated NULLs, so receipts without a code can stand side by
  // side. They must be stored as NULL, because two empty strings would collide.
  EXPECT_FALSE(db.Write(receipt, {{"no", std::string("R1")}, {"code", nullptr}}));
  EXPECT_FALSE(db.Write(receipt, {{"no", std::string("R2")}, {"code", nullptr}}));
  EXPECT_FALSE(db.Write(receipt, {{"no", std::string("R3")}, {"code", std::string("QAB123")}}));
  WriteError dupe = db.Write(receipt, {{"no", std::string("R4")}, {"code", std::string("QAB123")}});
  ASSERT_TRUE(dupe);
  EXPECT_NE(dupe->find("UNIQUE constraint failed: rent_receipts.mpesa_code"), std::string::npos) << *dupe;
  WriteError orphan = db.Write(receipt, {{"no", std::string("R5")}, {"code", nullptr}});
  EXPECT_FALSE(orphan);  // unit 1 exists
  WriteError missingUnit = db.Write(
      "INSERT INTO monthly_bills (unit_id, billing_month, rent_kes, total_bill_kes, created_at) "
      "VALUES (99, '2026-01', 1, 1, 'x');");
  ASSERT_TRUE(missingUnit);
  EXPECT_NE(missingUnit->find("FOREIGN KEY"), std::string::npos) << *missingUnit;
  // R1, R2, R3 and R5 were stored, while R4 was refused for its repeated code.
  EXPECT_EQ(db.NewQuery("SELECT COUNT(*) AS c FROM rent_receipts;").Int("c"), 4);
}

TEST(ZidiDbTest, AFailedWriteLeavesNothingBehind) {
  TempDir dir;
  TZidiDB db(dir / "kodiva.sqlite3");
  WriteError error = db.WriteAll([](TZidiWrite& write) {
    write.Execute("INSERT INTO units (unit_code, monthly_rent, updated_at) VALUES ('A1', 9000, 'x');");
    // The repeated unit code makes the second insert fail, and the first must be undone with it.
    write.Execute("INSERT INTO units (unit_code, monthly_rent, updated_at) VALUES ('A1', 9500, 'x');");
  });
  ASSERT_TRUE(error);
  EXPECT_EQ(db.NewQuery("SELECT COUNT(*) AS c FROM units;").Int("c"), 0);
  // Saving A1 again succeeds, which shows that the row is gone and that the failed write left the
  // connection usable.
  EXPECT_FALSE(db.Write("INSERT INTO units (unit_code, monthly_rent, updated_at) VALUES ('A1', 9000, 'x');"));
}

TEST(ZidiDbTest, ClosingCheckpointsAndTruncatesTheLog) {
  TempDir dir;
  std::string path = dir / "kodiva.sqlite3";
  {
    TZidiDB db(path);
    for (int i = 0; i < 50; ++i)
      ASSERT_FALSE(db.Write("INSERT INTO units (unit_code, monthly_rent, updated_at) VALUES (:c, 1, 'x');",
                            {{"c", "U" + std::to_string(i)}}));
    // The log must hold something before closing, or the check after the block would pass without
    // proving anything.
    ASSERT_GT(std::filesystem::file_size(path + "-wal"), 0u);
  }
  // SQLite may delete the log or leave it at zero length when the last connection closes, so both
  // outcomes are accepted.
  EXPECT_TRUE(!std::filesystem::exists(path + "-wal") || std::filesystem::file_size(path + "-wal") == 0);
}

TEST(ZidiDbTest, AFolderThatCannotBeCreatedIsAnError) {
  TempDir dir;
  // The temporary stream closes at the end of this statement, leaving an ordinary file where the
  // path below needs a folder, so the constructor has to throw.
  std::ofstream(dir / "blocker") << "a file where a folder should be";
  EXPECT_THROW(TZidiDB(dir / "blocker/data/kodiva.sqlite3"), std::exception);
}

}  // namespace
}  // namespace kodiva
