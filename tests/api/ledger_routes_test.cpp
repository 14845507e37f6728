/*
 * Sends requests through the fixture's Call helper to the ledger's routes and compares the JSON
 * reply, the stored rows and the files under the exports folder. A test builds its own units
 * first, then issues requests whose results depend on the earlier ones, so the order of steps
 * inside a test matters: receipt numbers, duplicate codes and meter readings all carry over.
 * Refusals are checked twice where it counts, by their message and by what the database still
 * holds afterwards. The final test skips the fixture and calls the export name filter directly,
 * since it needs no ledger.
 */
#include "api/ledger_routes.h"

#include <fstream>
#include <sstream>

#include "api/api_fixture.h"
#include "ledger/messages.h"

namespace kodiva {
namespace {

using testing::Json;
using testing::LedgerApiFixture;
using testing::ReadFile;

class LedgerRoutesTest : public LedgerApiFixture {};

// Pairs 14 paths with four bodies, 56 calls in all. The bodies cover nothing sent, an array,
// broken JSON and a bare JSON string: none of them is an object, and the route must answer as if
// the path did not exist.
TEST_F(LedgerRoutesTest, RoutesThatNeedABodyAreUnknownWithoutAnObject) {
  // Compared with the raw reply, so key order and spacing are fixed here as well as the values.
  const std::string unknown = R"({"ok":false,"error":"Unknown request."})";
  for (const char* path : {"/api/preset", "/api/settings", "/api/unit", "/api/vacate", "/api/bill-unit",
                           "/api/bill-all-fixed", "/api/receipt", "/api/receipt-view", "/api/import-paybill",
                           "/api/assign-unmatched", "/api/report-preview", "/api/zidi-expense",
                           "/api/deposit-settle", "/api/export-reports"})
    for (const char* body : {"", "[]", "{broken", "\"text\""}) {
      auto reply = Call(path, std::string(body));
      EXPECT_EQ(reply.status, 404) << path << " " << body;
      EXPECT_EQ(reply.raw, unknown) << path << " " << body;
    }
  // The 404 has to come before any handler work, so a refused /api/unit call leaves no row behind.
  EXPECT_EQ(Count("units"), 0);
  // The two bodiless routes answer any method without a body.
  EXPECT_EQ(Call("/api/template", "", "GET").json["ok"], true);
  EXPECT_EQ(Call("/api/dispatch-sms", "", "GET").json, Json({{"ok", true}, {"dispatched", 0}}));
}

// Contrasts a preview with a save: the preset route hands back settings for a property type
// without touching the stored ones, while the settings route merges the fields it is sent into the
// stored record.
TEST_F(LedgerRoutesTest, ProfilePresetsAndSettings) {
  // An empty object still counts as a body, so this reaches the handler where an empty text would
  // get the 404.
  auto preset = Call("/api/preset", Json::object());
  EXPECT_EQ(preset.json["ok"], true);
  EXPECT_EQ(preset.json["settings"]["unitPlural"], "Houses & Units");
  // The type is trimmed and lower-cased before the preset is looked up, so " HOSTEL " is answered
  // as "hostel" with the hostel wording.
  auto hostel = Call("/api/preset", Json{{"propertyType", " HOSTEL "}});
  EXPECT_EQ(hostel.json["settings"]["propertyType"], "hostel");
  EXPECT_EQ(hostel.json["settings"]["unitPlural"], "Hostel Rooms");
  EXPECT_EQ(db->LoadSettings().unitPlural, "Houses & Units");  // a preview stores nothing

  EXPECT_EQ(Call("/api/settings", Json{{"waterRate", 200}}).json, Json({{"ok", true}}));
  TPropertySettings saved = db->LoadSettings();
  EXPECT_EQ(saved.waterRate, 200);
  EXPECT_EQ(saved.propertyName, "Our Apartments / Zidi");  // untouched fields keep their values

  EXPECT_EQ(Call("/api/settings", Json{{"propertyType", "commercial"}, {"unitPlural", "Stalls"},
                                       {"waterRate", "300"}, {"landlordKraPin", "p051234567x"}})
                .json["ok"],
            true);
  saved = db->LoadSettings();
  EXPECT_EQ(saved.propertyType, "commercial");
  EXPECT_EQ(saved.unitPlural, "Stalls");      // the vocabulary is stored as sent, no preset applied
  // No singular was sent, so the stored one stays, even though the type is now commercial and the
  // plural has changed. The fields are merged one by one.
  EXPECT_EQ(saved.unitSingular, "House / Unit");
  EXPECT_EQ(saved.waterRate, 200);            // a rate sent as text is ignored
  // The PIN is upper-cased on its way into the store: p051234567x becomes P051234567X.
  EXPECT_EQ(saved.landlordKraPin, "P051234567X");

  // A name made of blanks counts as missing. Leaving the name out is fine, as the earlier calls
  // show; sending an empty one is refused and the stored name survives.
  EXPECT_EQ(Call("/api/settings", Json{{"propertyName", "  "}}).json,
            Json({{"ok", false}, {"error", msg::kPropertyNameRequired}}));
  EXPECT_EQ(db->LoadSettings().propertyName, "Our Apartments / Zidi");
}

TEST_F(LedgerRoutesTest, UnitsAndVacating) {
  // A rent sent as a string is absent, so the rent message answers.
  EXPECT_EQ(Call("/api/unit", Json{{"unitCode", "A1"}, {"monthlyRent", "9000"}}).json,
            Json({{"ok", false}, {"error", msg::kMonthlyRentRequired}}));
  // Here the rent is a proper number, so the missing unit code is what gets reported.
  EXPECT_EQ(Call("/api/unit", Json{{"monthlyRent", 9000}}).json["error"], msg::kUnitCodeRequired);
  // The code is normalised when stored: the "hse" prefix is dropped and the rest upper-cased,
  // giving "A1". The opening balance becomes the unit's running balance, which is why 1500 shows
  // up as balanceKES below.
  std::int64_t id = AddUnit("hse a1", 9000, {{"depositHeld", 9000}, {"openingBalance", 1500}, {"category", "Bedsitter"}});
  Json unit = State()["units"][0];
  EXPECT_EQ(unit["unitCode"], "A1");
  EXPECT_EQ(unit["category"], "Bedsitter");
  EXPECT_EQ(unit["balanceKES"], 1500);
  EXPECT_EQ(unit["depositHeld"], 9000);

  // Zero is not a usable id, and neither is an id sent as text, as the next line shows. Both get
  // the same message as a missing unit.
  EXPECT_EQ(Call("/api/vacate", Json{{"unitID", 0}}).json, Json({{"ok", false}, {"error", msg::kSelectValidUnit}}));
  EXPECT_EQ(Call("/api/vacate", Json{{"unitID", "1"}}).json["error"], msg::kSelectValidUnit);
  // A fractional number is accepted and brought to a whole id: for id 1 the request carries 1.4
  // and unit 1 is vacated. The .4 lies below one half, so cutting off and rounding give the same
  // id.
  EXPECT_EQ(Call("/api/vacate", Json{{"unitID", static_cast<double>(id) + 0.4}}).json, Json({{"ok", true}}));
  unit = State()["units"][0];
  EXPECT_EQ(unit["occupied"], false);
  // Vacating clears the money fields along with the occupancy: the 1500 of arrears and the 9000
  // deposit both drop to 0.
  EXPECT_EQ(unit["balanceKES"], 0);
  EXPECT_EQ(unit["depositHeld"], 0);
}

// Follows one metered unit and one plain unit through December. The later checks rely on A1 having
// been billed with reading 15 first.
TEST_F(LedgerRoutesTest, BillingOneUnitAndAllFixed) {
  std::int64_t a1 = AddUnit("A1", 10000, {{"garbageFee", 300}, {"openingMeter", 10}});
  AddUnit("B2", 5000);
  auto bill = Call("/api/bill-unit", Json{{"unitID", a1}, {"currentReading", 15}, {"billingMonth", "2025-12"}});
  // Rent 10,000 plus garbage 300 makes 10,300. The meter moved from 10 to 15, and those 5 units
  // account for the remaining 750, or 150 a unit, for a total of 11,050.
  EXPECT_EQ(bill.json, Json({{"ok", true}, {"totalFormatted", "KES 11,050.00"}}));
  // A unit gets one bill per month, and a new reading does not get round that. The refused reading
  // of 16 is not kept either: the next refusal still names 15 as the previous reading.
  auto again = Call("/api/bill-unit", Json{{"unitID", a1}, {"currentReading", 16}, {"billingMonth", "2025-12"}});
  EXPECT_EQ(again.json["ok"], false);
  EXPECT_EQ(again.json["error"], msg::AlreadyBilled("House / Unit", "A1", "2025-12"));
  // Uses a fresh month so that the duplicate check cannot answer first. Reading 3 lies below the
  // stored 15 and is refused with both numbers in the message.
  EXPECT_EQ(Call("/api/bill-unit", Json{{"unitID", a1}, {"currentReading", 3}, {"billingMonth", "2026-01"}})
                .json["error"],
            msg::MeterBelowPrevious(3, 15, "A1"));

  auto all = Call("/api/bill-all-fixed", Json{{"billingMonth", "2025-12"}});
  EXPECT_EQ(all.json, Json({{"ok", true}, {"billedCount", 1}}));  // A1 already has its December bill
  // Running the batch again is harmless to the bills: with A1 and B2 both billed for December, the
  // count is 0. The total of two rows below confirms one bill for each unit.
  EXPECT_EQ(Call("/api/bill-all-fixed", Json{{"billingMonth", "2025-12"}}).json["billedCount"], 0);
  EXPECT_EQ(Count("monthly_bills"), 2);
}

// Takes one payment, then tries several refused ones and looks the first one up again. The single
// stored row at the end shows that the refusals left nothing behind.
TEST_F(LedgerRoutesTest, ReceiptsAndTheirDocuments) {
  std::int64_t a1 = AddUnit("A1", 10000);
  // The code is sent in lower case on purpose; the printed slip and the duplicate check further
  // down both use the upper-case form. The amounts add up to 10,000 + 1,050.50 + 0 = 11,050.50.
  auto paid = Call("/api/receipt", Json{{"unitID", a1}, {"mpesaCode", "qjk4h7x2p9"}, {"rentKES", 10000},
                                       {"utilityKES", 1050.5}, {"depositKES", 0}, {"notes", "December"}});
  ASSERT_EQ(paid.json["ok"], true) << paid.raw;
  // Collects the keys in the order they arrive, so the comparison fixes the order of the reply's
  // fields as well as their names.
  std::vector<std::string> keys;
  for (auto& [key, value] : paid.json.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"ok", "receiptNo", "totalFormatted", "officialHTML", "thermal80mm"}));
  EXPECT_EQ(paid.json["receiptNo"], "RNT-2025-0001");
  EXPECT_EQ(paid.json["totalFormatted"], "KES 11,050.50");
  EXPECT_NE(paid.json["thermal80mm"].get<std::string>().find("QJK4H7X2P9"), std::string::npos);
  EXPECT_NE(paid.json["officialHTML"].get<std::string>().find("jr-paper"), std::string::npos);

  // The same code again, in another case and with spaces, is refused and writes nothing.
  auto dupe = Call("/api/receipt", Json{{"unitID", a1}, {"mpesaCode", " QJK4H7X2P9 "}, {"rentKES", 10}});
  EXPECT_EQ(dupe.json, Json({{"ok", false}, {"error", msg::DuplicateMpesaCode("QJK4H7X2P9", "RNT-2025-0001")}}));
  // The default method is the Paybill, which needs its code.
  EXPECT_EQ(Call("/api/receipt", Json{{"unitID", a1}, {"rentKES", 10}}).json["error"], msg::kMpesaCodeRequired);
  // Cash needs no code, so the check moves on to the amounts. None was sent, and that is what the
  // message says.
  EXPECT_EQ(Call("/api/receipt", Json{{"unitID", a1}, {"paymentMode", "Cash"}}).json["error"],
            msg::kPaymentAmountRequired);
  EXPECT_EQ(Count("rent_receipts"), 1);

  auto view = Call("/api/receipt-view", Json{{"receiptNo", "RNT-2025-0001"}});
  EXPECT_EQ(view.json["ok"], true);
  // The view must give back the same two documents, character for character, that the payment
  // reply carried.
  EXPECT_EQ(view.json["officialHTML"], paid.json["officialHTML"]);
  EXPECT_EQ(view.json["thermal80mm"], paid.json["thermal80mm"]);
  EXPECT_EQ(Call("/api/receipt-view", Json{{"receiptNo", "RNT-2025-9999"}}).json,
            Json({{"ok", false}, {"error", "Receipt not found."}}));
}

// Walks a statement from import to assignment. QX1 matches a unit at once, QX2 is parked because
// no unit Z9 exists, and the parked row is later given to A1 by hand.
TEST_F(LedgerRoutesTest, PaybillImportAssignmentAndTemplate) {
  std::int64_t a1 = AddUnit("A1", 4000);
  // The rows mix CR LF with a bare LF and include a quoted amount with a thousands comma, so both
  // line endings and the quoting have to be read properly for the counts below to hold.
  const std::string statement =
      "ReceiptNo,CompletionTime,SenderPhone,SenderName,AccountHouseNo,AmountKES\r\n"
      "QX1,2025-03-01 10:00,0712345678,Payer One,hse a1,\"5,000.00\"\r\n"
      "QX2,2025-03-01 10:05,254799000000,Payer Two,Z9,1200\n";
  auto first = Call("/api/import-paybill", Json{{"csvText", statement}});
  EXPECT_EQ(first.json, Json({{"ok", true}, {"matched", 1}, {"unmatched", 1}, {"dupes", 0}}));
  // The kept copy has its line breaks turned into single line feeds while the text of each line is
  // unchanged, quotes included.
  EXPECT_EQ(ReadFile(dir / "exports/uploaded_paybill_statement.csv"),
            "ReceiptNo,CompletionTime,SenderPhone,SenderName,AccountHouseNo,AmountKES\n"
            "QX1,2025-03-01 10:00,0712345678,Payer One,hse a1,\"5,000.00\"\n"
            "QX2,2025-03-01 10:05,254799000000,Payer Two,Z9,1200\n");
  // Both codes count as duplicates the second time, the parked QX2 as well as the matched QX1, so
  // a statement can be imported again without doubling money.
  EXPECT_EQ(Call("/api/import-paybill", Json{{"csvText", statement}}).json,
            Json({{"ok", true}, {"matched", 0}, {"unmatched", 0}, {"dupes", 2}}));
  // Whatever its line breaks, the statement is kept one line per line; it need not be one the ledger reads.
  std::string longLines;  // line feeds only, longer than the pieces it is written in
  for (int i = 0; i < 200000; ++i) longLines += "QZ" + std::to_string(i) + ",x\n";
  // CR LF is one break, but LF followed by CR is two, which is why "a\n\rb\r" gains an empty line.
  // A last line without a break gets one, and a last line that already ends in a break gets no
  // extra one.
  const std::pair<std::string, std::string> saved[] = {
      {"a\rb\r\n\r\nc", "a\nb\n\nc\n"}, {"a\n\rb\r", "a\n\nb\n"}, {longLines + "end", longLines + "end\n"}};
  for (const auto& [received, kept] : saved) {
    Call("/api/import-paybill", Json{{"csvText", received}});
    // Compares with == inside EXPECT_TRUE so that a mismatch prints the first 40 characters of the
    // input and not the whole of a very long text.
    EXPECT_TRUE(ReadFile(dir / "exports/uploaded_paybill_statement.csv") == kept) << received.substr(0, 40);
  }

  std::int64_t parked = db->NewQuery("SELECT id FROM mpesa_unmatched WHERE mpesa_code = 'QX2';").Int("id");
  auto assigned = Call("/api/assign-unmatched", Json{{"unmatchedID", parked}, {"unitID", a1}});
  ASSERT_EQ(assigned.json["ok"], true) << assigned.raw;
  // The matched QX1 used number 0001 during the import, so the assigned payment takes the next
  // one.
  EXPECT_EQ(assigned.json["receiptNo"], "RNT-2025-0002");
  EXPECT_EQ(assigned.json["unitCode"], "A1");
  EXPECT_NE(assigned.json["officialHTML"].get<std::string>().find("RNT-2025-0002"), std::string::npos);
  // A parked row can be assigned once. The same id afterwards is answered as if no row had been
  // chosen, so the payment cannot be receipted twice.
  EXPECT_EQ(Call("/api/assign-unmatched", Json{{"unmatchedID", parked}, {"unitID", a1}}).json["error"],
            msg::kUnmatchedRowRequired);

  auto tmpl = Call("/api/template", "", "GET");
  EXPECT_EQ(tmpl.json["csvPath"], dir / "exports/paybill_statement_template.csv");
  EXPECT_EQ(ReadFile(tmpl.json["csvPath"]), std::string(msg::kPaybillTemplateHeader) + "\r\n");
}

// The amount is looked up as amountKES, then amount_kes, then amount; the house as houseCode
// before house_code. A spelling with the wrong type is passed over: amountKES "50" is text, so
// amount 12 is used.
TEST_F(LedgerRoutesTest, ExpensesTakeTheirAlternateSpellingsInOrder) {
  // Holds the varying part of a request and the three values expected in the stored row. An empty
  // house or "M-Pesa" is what gets stored when the request leaves that field out.
  struct Case {
    Json body;
    double amount;
    const char* house;
    const char* mode;
  } cases[] = {
      {{{"amount", 10}, {"amountKES", 20}, {"amount_kes", 30}}, 20, "", "M-Pesa"},
      {{{"amount", 10}, {"amount_kes", 15}}, 15, "", "M-Pesa"},
      {{{"amount", 10}}, 10, "", "M-Pesa"},
      {{{"amountKES", "50"}, {"amount", 12}}, 12, "", "M-Pesa"},
      {{{"amount", 5}, {"house_code", "b2"}, {"houseCode", "A1"}, {"payment_mode", "Cash"}}, 5, "A1", "Cash"},
      {{{"amount", 5}, {"house_code", "b2"}, {"payment_mode", "Bank"}}, 5, "B2", "Bank"},
  };
  for (const Case& c : cases) {
    Json body = c.body;
    // Payee and date are the same for every case, so they are added here and the table shows just
    // the fields under test.
    body["payee"] = "Plumber";
    body["expense_date"] = "2025-12-01";
    auto reply = Call("/api/zidi-expense", body);
    ASSERT_EQ(reply.json["ok"], true) << body.dump() << reply.raw;
    // Reads the row back by the id in the reply, which checks both that the id is the right one
    // and that the chosen spelling reached the database.
    auto row = db->NewQuery("SELECT * FROM zidi_expenses WHERE id = :id;", {{"id", reply.json["id"].get<std::int64_t>()}});
    EXPECT_EQ(row.Real("amount_kes"), c.amount) << body.dump();
    EXPECT_EQ(row.Text("house_code"), c.house) << body.dump();
    EXPECT_EQ(row.Text("payment_mode"), c.mode) << body.dump();
    EXPECT_EQ(row.Text("category"), "Other");
    EXPECT_EQ(row.Text("expense_date"), "2025-12-01");
  }
  EXPECT_EQ(Call("/api/zidi-expense", Json{{"payee", "x"}}).json["error"], msg::kExpenseAmountRequired);
}

TEST_F(LedgerRoutesTest, DepositSettlementSendsWhetherTheAmountsWereGiven) {
  std::int64_t a1 = AddUnit("A1", 10000, {{"depositHeld", 10000}, {"openingBalance", 2500}});
  // Without the amounts the unit's own deposit and arrears are used.
  auto stored = Call("/api/deposit-settle", Json{{"unit_id", a1}, {"repairDeductedKES", 1000}});
  ASSERT_EQ(stored.json["ok"], true) << stored.raw;
  // Deposit 10,000 less arrears 2,500 less repairs 1,000 leaves 6,500. The request spells the id
  // unit_id here and unitID below; both are accepted.
  EXPECT_EQ(stored.json["netRefundKES"], 6500);
  EXPECT_EQ(stored.json["netRefundFormatted"], "KES 6,500.00");
  // A given zero is an amount: the deposit counts as 0.
  auto zero = Call("/api/deposit-settle", Json{{"unitID", a1}, {"deposit_held_kes", 0}, {"arrears_deducted_kes", 0}});
  EXPECT_EQ(zero.json["netRefundKES"], 0);
  // Given amounts win, the camel-case spelling over the snake-case one; the refund may be negative.
  auto given = Call("/api/deposit-settle", Json{{"unitID", a1},
                                                {"depositHeldKES", 3000},
                                                {"deposit_held_kes", 9000},
                                                {"arrearsDeductedKES", 4500},
                                                {"markVacant", true}});
  ASSERT_EQ(given.json["ok"], true) << given.raw;
  // 3,000 less 4,500 gives -1,500. Had the snake-case 9,000 been taken, the result would have been
  // 4,500. The formatted text puts the minus sign before the currency.
  EXPECT_EQ(given.json["netRefundKES"], -1500);
  EXPECT_EQ(given.json["netRefundFormatted"], "-KES 1,500.00");
  Json unit = State()["units"][0];
  // markVacant frees the unit as part of the settlement and clears its deposit.
  EXPECT_EQ(unit["occupied"], false);
  EXPECT_EQ(unit["depositHeld"], 0);
  // All three settlements are recorded, including the one that came to zero and the one that came
  // out negative.
  EXPECT_EQ(Count("deposit_settlements"), 3);
}

TEST_F(LedgerRoutesTest, ReportsPreviewAndExportStayInTheExportsFolder) {
  AddUnit("A1", 10000);
  AddUnit("B2", 7000);
  // A1 was added first and so is unit 1. The statement must show A1 and leave out B2, which tells
  // a single-unit report from one over the whole property.
  auto statement = Call("/api/report-preview", Json{{"kind", "unit"}});  // no unitID: unit 1
  EXPECT_EQ(statement.json["ok"], true);
  std::string html = statement.json["reportHTML"];
  EXPECT_NE(html.find("A1"), std::string::npos);
  EXPECT_EQ(html.find("B2"), std::string::npos);

  // One export writes two files: a page named after the kind and a register of receipts under a
  // fixed name.
  auto exported = Call("/api/export-reports", Json{{"kind", "rentroll"}});
  EXPECT_EQ(exported.json, Json({{"ok", true},
                                 {"htmlPath", dir / "exports/official_property_rentroll.html"},
                                 {"csvPath", dir / "exports/rent_receipts_register.csv"}}));
  EXPECT_NE(ReadFile(dir / "exports/official_property_rentroll.html").find("<!doctype html>"), std::string::npos);
  EXPECT_FALSE(ReadFile(dir / "exports/rent_receipts_register.csv").empty());

  auto escaping = Call("/api/export-reports", Json{{"kind", "../../x"}});
  EXPECT_EQ(escaping.json["htmlPath"], dir / "exports/official_property_x.html");
  EXPECT_TRUE(std::filesystem::exists(dir / "exports/official_property_x.html"));
  // Two levels up from the exports folder is the parent of the test's own folder, so this is where
  // a path followed literally would have put x.html.
  EXPECT_FALSE(std::filesystem::exists(dir.Path().parent_path() / "x.html"));
  // Nothing is left of "/" once the separators are removed, and an empty name falls back to
  // "summary".
  EXPECT_EQ(Call("/api/export-reports", Json{{"kind", "/"}}).json["htmlPath"],
            dir / "exports/official_property_summary.html");
}

// Letters, digits, hyphen and underscore stay; everything else in these cases is dropped without a
// substitute. The two bytes of the accented letter go, giving "rnt", and "a%2f.." becomes "a2f"
// because the percent sign is removed and not decoded.
TEST(ExportFileKindTest, KeepsOnlySafeCharacters) {
  struct Case {
    const char* kind;
    const char* safe;
  } cases[] = {{"rentroll", "rentroll"}, {"../../x", "x"},         {"", "summary"},     {"/..\\", "summary"},
               {"unit-2_b", "unit-2_b"}, {"rent roll", "rentroll"}, {"r\xC3\xA9nt", "rnt"}, {"a%2f..", "a2f"}};
  for (const Case& c : cases) EXPECT_EQ(ExportFileKind(c.kind), c.safe) << c.kind;
}

}  // namespace
}  // namespace kodiva
