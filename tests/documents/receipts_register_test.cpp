/*
 * Checks the CSV export of all receipts by writing it to a temporary folder and reading it back.
 * The text is compared twice: some lines byte for byte, to fix quoting and number format, and then
 * as records parsed by ReadCsv, to show that a reader gets the original values back.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "documents/report_fixture.h"

namespace kodiva {
namespace {

using testing::ReportFixture;

using Record = std::vector<std::string>;

// A strict reader of comma-separated records: quoted fields may hold commas, line breaks
// and doubled quotes; anything after a closing quote other than a comma or line end fails.
std::vector<Record> ReadCsv(const std::string& text) {
  // The field and record being built are kept across passes of the loop; a comma ends the field,
  // and a line feed ends both.
  std::vector<Record> records;
  Record record;
  std::string field;
  std::size_t i = 0;
  auto endField = [&] {
    record.push_back(field);
    field.clear();
  };
  while (i < text.size()) {
    // A quote opens a quoted field only at the field's start; later in an unquoted field it is an
    // ordinary character.
    if (field.empty() && text[i] == '"') {
      ++i;
      for (;;) {
        if (i >= text.size()) throw std::runtime_error("unterminated quote");
        if (text[i] == '"') {
          // Two quotes in a row stand for one, so the written "Peter ""Pito"" Otieno" is read as
          // Peter "Pito" Otieno. A single one closes the field.
          if (i + 1 < text.size() && text[i + 1] == '"') {
            field += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        field += text[i++];
      }
      // The comma or line end is only looked at here and is left for the next pass, which closes
      // the field.
      if (i < text.size() && text[i] != ',' && text[i] != '\n' && text[i] != '\r')
        throw std::runtime_error("text after a closing quote");
      continue;
    }
    char c = text[i++];
    if (c == ',') {
      endField();
    } else if (c == '\n') {
      endField();
      records.push_back(record);
      record.clear();
    } else if (c != '\r') {
      field += c;
    }
  }
  // Takes in a last line without a line feed. After a final line feed both are empty, so no extra
  // record appears.
  if (!field.empty() || !record.empty()) {
    endField();
    records.push_back(record);
  }
  return records;
}

// Binary mode keeps line ends as they are in the file, which the exact comparisons need.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

const Record kHeader = {"ReceiptNo",   "DateTime",       "UnitCode",     "TenantName",
                        "PaymentMethod", "MpesaCode",    "RentPaidKES",  "WaterGarbageKES",
                        "DepositPaidKES", "TotalPaidKES", "BalanceAfterKES"};

using ReceiptsRegisterTest = ReportFixture;

TEST_F(ReceiptsRegisterTest, EmptyLedgerGivesTheHeaderLineOnly) {
  const auto path = dir.Path() / "exports/rent_receipts_register.csv";
  ASSERT_TRUE(formatter.ExportReceiptsRegister(path.string()));
  // Comparing the whole file also proves the closing line feed and that no blank row follows.
  EXPECT_EQ(ReadFile(path),
            "ReceiptNo,DateTime,UnitCode,TenantName,PaymentMethod,MpesaCode,RentPaidKES,WaterGarbageKES,"
            "DepositPaidKES,TotalPaidKES,BalanceAfterKES\n");
}

TEST_F(ReceiptsRegisterTest, ReceiptsNewestFirstWithQuotedNamesAndPlainTwoDecimalAmounts) {
  std::int64_t a1 = AddUnit("A1", true, "Jane", 12500, 0, 0);
  // The receipts are added oldest first, so the expected order cannot come from insertion order.
  std::int64_t b2 = AddUnit("B2", true, "Peter", 9000, 0, 0);
  AddReceipt("RCT-1", a1, "Wanjiru, Jane", "M-Pesa", "SC12AB34CD", 12500, 1350.5, 0, -1425.75,
             "2025-03-01 08:05:09");
  AddReceipt("RCT-2", b2, "Peter \"Pito\" Otieno", "Cash", "", 1234567.891, 0, 9000, 300, "2025-03-02 10:00:00");
  // Unit A1 has Jane as its tenant while this receipt names Ann. The register must show the name
  // stored on the receipt.
  AddReceipt("RCT-3", a1, "Ann", "Cash", "", 100, 0, 0, 0, "2025-03-03 11:11:11");

  const auto path = dir.Path() / "exports/rent_receipts_register.csv";
  ASSERT_TRUE(formatter.ExportReceiptsRegister(path.string()));
  const std::string text = ReadFile(path);

  // The lines as written, fields unquoted except the tenant name.
  EXPECT_NE(text.find("\nRCT-3,2025-03-03 11:11:11,A1,\"Ann\",Cash,,100.00,0.00,0.00,100.00,0.00\n"),
            std::string::npos);
  // The leading line feed ties the match to the start of a line. The total is 12,500 + 1,350.50 =
  // 13,850.50, and the negative balance keeps its sign.
  EXPECT_NE(text.find("\nRCT-1,2025-03-01 08:05:09,A1,\"Wanjiru, Jane\",M-Pesa,SC12AB34CD,12500.00,1350.50,0.00,"
                      "13850.50,-1425.75\n"),
            std::string::npos);

  const std::vector<Record> records = ReadCsv(text);
  // The header and three receipts. A comma in a name that was not quoted would give its record
  // more than 11 fields.
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[0], kHeader);
  for (const Record& record : records) EXPECT_EQ(record.size(), 11u);
  EXPECT_EQ(records[1][0], "RCT-3");
  // The total is rounded from 1,243,567.891, and the amounts carry no thousands separators, which
  // would split the fields.
  EXPECT_EQ(records[2], (Record{"RCT-2", "2025-03-02 10:00:00", "B2", "Peter \"Pito\" Otieno", "Cash", "",
                                "1234567.89", "0.00", "9000.00", "1243567.89", "300.00"}));
  EXPECT_EQ(records[3][3], "Wanjiru, Jane");
  EXPECT_EQ(records[3][10], "-1425.75");
}

TEST_F(ReceiptsRegisterTest, UnwritablePathRaises) {
  // Creates a folder under the file's own name, so opening it for writing must fail.
  std::filesystem::create_directories(dir.Path() / "exports/rent_receipts_register.csv");
  EXPECT_ANY_THROW(formatter.ExportReceiptsRegister((dir.Path() / "exports/rent_receipts_register.csv").string()));
}

}  // namespace
}  // namespace kodiva
