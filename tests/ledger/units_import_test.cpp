/*
 * Tests the import of units from a CSV file in three stages. ReadUnitsCsv turns the text into
 * tidied rows, each with its own refusal reason, or refuses the whole file when a required column
 * is absent. CheckUnitsImport compares the rows with the ledger and marks each as an addition, an
 * update or a refusal without writing. WriteUnitsImport fills the same kind of check and saves the
 * accepted rows in one piece, so a failure partway leaves the ledger unchanged.
 */
#include "ledger/messages.h"
#include "ledger/units_csv.h"
#include "ledger/units_import.h"
#include "ledger_fixture.h"

namespace kodiva {
namespace {

// Thousands commas, outer spaces and a sign are accepted, but trailing letters make the whole text
// invalid instead of yielding 12. 1e400 is refused because it is too large for a double.
TEST(UnitsCsvTest, NumbersAreReadStrictly) {
  struct Case {
    const char* text;
    std::optional<double> value;
  } cases[] = {{"5,000.00", 5000.0}, {" 12 ", 12.0}, {"-300", -300.0}, {"+7", 7.0},
               {"", std::nullopt},   {"abc", std::nullopt}, {"12abc", std::nullopt}, {"1e400", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(ParseImportNumber(c.text), c.value) << c.text;
}

// The header opens with a UTF-8 byte order mark, which must be skipped or the first column would
// not be recognised. Quotes keep the comma of "4,500" inside one field, and the unknown Extra
// column is ignored. Absent optional columns are listed without making the file an error.
TEST(UnitsCsvTest, ColumnsAreFoundByNameInAnyOrderCaseAndSpacing) {
  TUnitCsv csv = ReadUnitsCsv(
      "\xEF\xBB\xBF MONTHLY RENT ,unitcode,Tenant  Phone,Extra\r\n\"4,500\",hse b7,0712345678,ignored\r\n");
  ASSERT_EQ(csv.error, "");
  ASSERT_EQ(csv.rows.size(), 1u);
  EXPECT_EQ(csv.rows[0].unitCode, "B7");
  EXPECT_EQ(csv.rows[0].monthlyRent, 4500);
  EXPECT_EQ(csv.rows[0].tenantPhone, "254712345678");
  EXPECT_EQ(csv.rows[0].refusal, "");
  EXPECT_EQ(csv.missingColumns, (std::vector<std::string>{"Tenant Name", "Service Charge", "Opening Meter Reading",
                                                          "Deposit Held", "Opening Balance"}));
}

TEST(UnitsCsvTest, AFileWithoutTheCodeOrRentColumnIsRefusedWhole) {
  EXPECT_EQ(ReadUnitsCsv("Unit Code,Tenant Name\nA1,Jane\n").error, msg::UnitImportHeaderMissing({"Monthly Rent"}));
  EXPECT_EQ(ReadUnitsCsv("").error, msg::UnitImportHeaderMissing({"Unit Code", "Monthly Rent"}));
}

// Good rows, a unit code twice, a bad phone, a negative rent, a rent that is no number, a row
// without a rent, and no "Deposit Held" column.
const char* kUnitsFile =
    "Unit Code, TENANT name,tenant phone,Monthly Rent,service charge,Opening Meter Reading,Opening Balance\r\n"
    "A1,Jane Wanjiku,0712 345 678,\"12,000\",500,10.5,-200\r\n"
    "hse b2,Bob Otieno,0722000111,9000,,,\r\n"
    "a1,Someone Else,0711000000,5000,,,\r\n"
    "C3,Carol,12345,7000,,,\r\n"
    "D4,Dan,0733000444,-100,,,\r\n"
    "E5,Eve,,abc,,,\r\n"
    ",,,,,,\r\n"
    "F6,,,,,,\r\n";

class UnitsImportTest : public testing::LedgerTest {};

// B2 is already in the ledger, so its row becomes an update, while A1 is new and becomes an
// addition.
TEST_F(UnitsImportTest, CheckNamesEveryProblemAndWritesNothing) {
  AddUnit("B2", 8000, "Bob", "0722000111", 300, 5000);
  std::string before = Snapshot();

  TUnitImportCheck check = CheckUnitsImport(db_, kUnitsFile);
  ASSERT_EQ(check.error, "");
  EXPECT_EQ(check.notes, std::vector<std::string>{msg::UnitImportColumnAbsent("Deposit Held")});
  struct Expected {
    int line;
    std::string code;
    TUnitImportAction action;
    std::string reason;
  };
  std::vector<Expected> expected = {
      {2, "A1", TUnitImportAction::Add, ""},
      {3, "B2", TUnitImportAction::Update, ""},
      {4, "A1", TUnitImportAction::Refuse, msg::UnitImportCodeTwice("A1", 2)},
      {5, "C3", TUnitImportAction::Refuse, msg::UnitImportBadPhone("12345")},
      {6, "D4", TUnitImportAction::Refuse, msg::kMonthlyRentRequired},
      {7, "E5", TUnitImportAction::Refuse, msg::UnitImportNotANumber("Monthly Rent", "abc")},
      {9, "F6", TUnitImportAction::Refuse, msg::kMonthlyRentRequired},
  };
  // The loop indexes rows and actions by the same position, so a wrong size has to stop the test
  // here.
  ASSERT_EQ(check.rows.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(check.rows[i].line, expected[i].line) << i;
    EXPECT_EQ(check.rows[i].unitCode, expected[i].code) << i;
    EXPECT_EQ(check.actions[i], expected[i].action) << i;
    EXPECT_EQ(check.rows[i].refusal, expected[i].reason) << i;
  }
  EXPECT_EQ(check.newCount, 1);
  EXPECT_EQ(check.updateCount, 1);
  EXPECT_EQ(check.refusedCount, 5);
  EXPECT_EQ(Snapshot(), before);
}

TEST_F(UnitsImportTest, ConfirmationSavesTheAcceptedRowsByTheRulesOfRegisteringAUnit) {
  std::int32_t b2 = AddUnit("B2", 8000, "Bob", "0722000111", 300, 5000, 42.5, 250);
  // The category is set to something other than the default "1 Bedroom", so that an import which
  // reset it would be noticed.
  ASSERT_TRUE(db_.Write("UPDATE units SET unit_category = 'Shop' WHERE id = :id;", {{"id", std::int64_t{b2}}}) ==
              std::nullopt);
  TUnitImportCheck check;
  std::string error;
  // Refused rows do not stop the import: the five bad ones are left out, and just A1 and B2 end up
  // in the ledger.
  ASSERT_TRUE(WriteUnitsImport(db_, kUnitsFile, check, error)) << error;
  EXPECT_EQ(Count("units"), 2);

  std::int32_t a1 = UnitId("A1");
  EXPECT_EQ(UnitText(a1, "tenant_name"), "Jane Wanjiku");
  EXPECT_EQ(UnitText(a1, "tenant_phone"), "254712345678");
  EXPECT_EQ(UnitText(a1, "unit_category"), "1 Bedroom");
  EXPECT_EQ(UnitReal(a1, "monthly_rent"), 12000);
  // The file's Service Charge column is stored as the garbage fee.
  EXPECT_EQ(UnitReal(a1, "garbage_fee"), 500);
  EXPECT_EQ(UnitReal(a1, "last_water_reading"), 10.5);
  EXPECT_EQ(UnitReal(a1, "balance_kes"), -200);
  EXPECT_EQ(UnitReal(a1, "deposit_held"), 0);
  EXPECT_EQ(UnitReal(a1, "occupied"), 1);

  // The file's columns replace the unit's; the deposit, which the file lacks, and the category stay.
  EXPECT_EQ(UnitReal(b2, "monthly_rent"), 9000);
  EXPECT_EQ(UnitText(b2, "tenant_name"), "Bob Otieno");
  // The column is present but B2's cell is blank, so the old fee of 250 becomes 0. A blank cell
  // therefore differs from an absent column, which leaves the stored value alone.
  EXPECT_EQ(UnitReal(b2, "garbage_fee"), 0);
  EXPECT_EQ(UnitReal(b2, "balance_kes"), 0);
  EXPECT_EQ(UnitReal(b2, "deposit_held"), 5000);
  EXPECT_EQ(UnitText(b2, "unit_category"), "Shop");

  // Confirming the same file again only updates.
  ASSERT_TRUE(WriteUnitsImport(db_, kUnitsFile, check, error)) << error;
  // A1 was an addition the first time and now exists, so both accepted rows count as updates.
  EXPECT_EQ(check.newCount, 0);
  EXPECT_EQ(check.updateCount, 2);
  EXPECT_EQ(Count("units"), 2);
}

TEST_F(UnitsImportTest, AFailureInTheMiddleLeavesTheLedgerAsItWas) {
  AddUnit("B2", 8000, "Bob", "0722000111", 300, 5000);
  // The trigger fails the third row of the file. A1 and B2 stand before it, so the insert of the
  // one and the update of the other must both be undone.
  ASSERT_FALSE(db_.Write("CREATE TRIGGER refuse_z9 BEFORE INSERT ON units WHEN NEW.unit_code = 'Z9' "
                         "BEGIN SELECT RAISE(ABORT, 'forced failure'); END;"));
  std::string before = Snapshot();
  TUnitImportCheck check;
  std::string error;
  EXPECT_FALSE(WriteUnitsImport(db_,
                                "Unit Code,Monthly Rent,Tenant Name\nA1,1000,Ann\nB2,2000,Ben\nZ9,3000,Zed\nY8,4000,\n",
                                check, error));
  EXPECT_EQ(error, msg::UnitImportFailed("forced failure"));
  EXPECT_EQ(Snapshot(), before);
}

TEST_F(UnitsImportTest, AFileWithNothingAcceptableIsRefused) {
  TUnitImportCheck check;
  std::string error;
  // The single row has a rent of 0 and is refused, which leaves nothing to save, and that is
  // reported as an error instead of an empty success.
  EXPECT_FALSE(WriteUnitsImport(db_, "Unit Code,Monthly Rent\nA1,0\n", check, error));
  EXPECT_EQ(error, msg::kUnitImportNothingToWrite);
  EXPECT_EQ(Count("units"), 0);
}

}  // namespace
}  // namespace kodiva
