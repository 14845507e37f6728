// Values no landlord types, sent or stored anyway: amounts beyond the ledger's range, texts
// far longer than any name, and stored figures that are already out of range.
#include <string>

#include "api/api_fixture.h"
#include "api/messages.h"
#include "ledger/messages.h"

namespace kodiva {
namespace {

using testing::Json;
using testing::LedgerApiFixture;

// Sends out-of-range amounts and over-long texts to the ledger's HTTP operations and expects the
// exact error reply with no row changed. Figures and texts of that kind are also put in by direct
// SQL, to check that receipts, state and reports still render from them. Each refusal check copies
// the ledger tables to text before its calls and compares the copy afterwards, so rows that have
// to exist are written before that copy.
class HostileValuesTest : public LedgerApiFixture {
 protected:
  // Every row of every ledger table, to show that a refusal wrote nothing.
  std::string Rows() {
    std::string all;
    for (const char* table : {"property_settings", "units", "monthly_bills", "rent_receipts", "mpesa_unmatched",
                              "sms_outbox", "zidi_expenses", "deposit_settlements"}) {
      // Starts as an empty SQL text so that each column is appended in the same way: for columns a
      // and b the query selects '' || '|' || quote(a) || '|' || quote(b). Without quote() a single
      // NULL would turn the whole row into NULL, and the number 5 would look the same as the text
      // '5'.
      std::string row = "''";
      for (auto c = db->NewQuery(std::string("PRAGMA table_info(") + table + ");"); !c.Eof(); c.Next())
        row += " || '|' || quote(" + c.Text("name") + ")";
      for (auto q = db->NewQuery("SELECT " + row + " AS r FROM " + table + ";"); !q.Eof(); q.Next())
        all += q.Text("r") + ";";
    }
    return all;
  }

  // Measures bytes between CRLF breaks: up to 42 in a line, 44 with its break. The last check
  // needs start to land on the end of the text, otherwise a final line without a break would go
  // unmeasured. A failed ASSERT leaves only this helper, and the calling test goes on.
  static void ExpectReceiptWidth(const std::string& thermal) {
    ASSERT_FALSE(thermal.empty());
    std::size_t start = 0;
    for (std::size_t end; (end = thermal.find("\r\n", start)) != std::string::npos; start = end + 2)
      EXPECT_LE(end - start, 42u) << thermal.substr(start, end - start);
    EXPECT_EQ(start, thermal.size());
  }
};

TEST_F(HostileValuesTest, AmountsBeyondTheLedgerAreRefusedWithTheOperationsSentence) {
  // The bodies below name this unit as unitID 1, which holds because it is the first one added.
  AddUnit("A1", 10000);
  struct Case {
    const char* path;
    std::string body;
    std::string error;
  };
  // Just over 1e12 is already too much: 1000000000000.5 is refused, and so is -1.5e12 for its size
  // below zero. A unit with a valid rent of 5000 but a bad garbage fee, balance, meter or deposit
  // still gets the rent sentence, because the error belongs to the operation and not to the field.
  const Case cases[] = {
      {"/api/unit", R"({"unitCode":"B1","monthlyRent":1e308})", msg::kMonthlyRentRequired},
      {"/api/unit", R"({"unitCode":"B1","monthlyRent":5000,"garbageFee":1.7e308})", msg::kMonthlyRentRequired},
      {"/api/unit", R"({"unitCode":"B1","monthlyRent":5000,"openingBalance":-1.5e12})", msg::kMonthlyRentRequired},
      {"/api/unit", R"({"unitCode":"B1","monthlyRent":5000,"openingMeter":1e13})", msg::kMonthlyRentRequired},
      {"/api/unit", R"({"unitCode":"B1","monthlyRent":5000,"depositHeld":1000000000000.5})", msg::kMonthlyRentRequired},
      {"/api/bill-unit", R"({"unitID":1,"currentReading":1e308})", msg::kMeterReadingOutOfRange},
      {"/api/bill-unit", R"({"unitID":1,"currentReading":-2e12})", msg::kMeterReadingOutOfRange},
      {"/api/receipt", R"({"unitID":1,"paymentMode":"Cash","rentKES":1e30})", msg::kPaymentAmountRequired},
      {"/api/receipt", R"({"unitID":1,"paymentMode":"Cash","rentKES":5,"depositKES":1e300})",
       msg::kPaymentAmountRequired},
      {"/api/receipt", R"({"unitID":1,"paymentMode":"Cash","rentKES":5,"utilityKES":-1e300})",
       msg::kPaymentAmountRequired},
      {"/api/zidi-expense", R"({"amountKES":1e308})", msg::kExpenseAmountRequired},
      {"/api/deposit-settle", R"({"unitID":1,"repairDeductedKES":1e308})", msg::kSettleAmountOutOfRange},
      {"/api/deposit-settle", R"({"unitID":1,"depositHeldKES":-1e13})", msg::kSettleAmountOutOfRange},
      {"/api/settings", R"({"propertyName":"Baraka Court","waterRate":1e100})", msg::kWaterRateOutOfRange},
  };
  const std::string before = Rows();
  for (const Case& c : cases) {
    auto reply = Call(c.path, c.body);
    // A refusal is still a 200 reply; the outcome is in ok and error.
    EXPECT_EQ(reply.status, 200) << c.body;
    EXPECT_EQ(reply.json, Json({{"ok", false}, {"error", c.error}})) << c.path << " " << c.body;
  }
  EXPECT_EQ(Rows(), before);

  // The limit itself is an amount the ledger keeps.
  auto largest = Call("/api/receipt", std::string(R"({"unitID":1,"paymentMode":"Cash","rentKES":1e12})"));
  EXPECT_EQ(largest.json["ok"], true) << largest.raw;
  EXPECT_EQ(largest.json["totalFormatted"], "KES 1,000,000,000,000.00");
}

TEST_F(HostileValuesTest, ALedgerAlreadyHoldingHugeFiguresStillRendersAndRefusesToGrowThem) {
  std::int64_t a1 = AddUnit("A1", 10000);
  // SQLite reads 9e999, which is beyond the largest double of about 1.8e308, as infinity, while
  // 1e308 stays finite, so both kinds are stored.
  ASSERT_FALSE(db->Write("UPDATE units SET monthly_rent = 1e308, balance_kes = 9e999, deposit_held = -9e999;"));
  const char* amounts[] = {"1e30", "1e308", "9e999", "-9e999"};
  int n = 0;
  for (const char* amount : amounts) {
    std::string no = "RNT-2025-H" + std::to_string(++n);
    // The amount is joined into the statement as a literal so that SQLite parses 9e999 itself; the
    // receipt number and unit id are bound.
    WriteError written = db->Write(std::string("INSERT INTO rent_receipts (receipt_no, unit_id, tenant_name, payment_mode, "
                                       "rent_paid_kes, utility_paid_kes, deposit_paid_kes, total_paid_kes, "
                                       "balance_after_kes, created_at) VALUES (:n, :u, 'T', 'Cash', ") +
                               amount + ", " + amount + ", " + amount + ", " + amount + ", " + amount +
                               ", '2025-12-16 10:00:00');",
                           {{"n", no}, {"u", a1}});
    ASSERT_FALSE(written) << *written;
    auto view = Call("/api/receipt-view", Json{{"receiptNo", no}});
    ASSERT_EQ(view.status, 200) << amount << view.raw.substr(0, 300);
    EXPECT_EQ(view.json["ok"], true) << amount;
    ExpectReceiptWidth(view.json["thermal80mm"].get<std::string>());
  }
  // Stored for November, which leaves December free for the bill tried at the end.
  ASSERT_FALSE(db->Write("INSERT INTO monthly_bills (unit_id, billing_month, rent_kes, water_kes, total_bill_kes, "
                         "created_at) VALUES (:u, '2025-11', 1e308, 9e999, -9e999, '2025-11-01 08:00');",
                         {{"u", a1}}));
  ASSERT_FALSE(db->Write("INSERT INTO zidi_expenses (expense_date, category, payee, amount_kes) "
                         "VALUES ('2025-12-01', 'Repairs', 'P', 9e999);"));
  ASSERT_FALSE(db->Write("INSERT INTO deposit_settlements (settle_date, house_code, tenant_name, deposit_held_kes, "
                         "net_refund_kes) VALUES ('2025-12-01', 'A1', 'T', 1e308, -9e999);"));

  auto state = Call("/api/state", std::string(), "GET");
  ASSERT_EQ(state.status, 200) << state.raw.substr(0, 300);
  ASSERT_TRUE(state.json.is_object());
  ExpectReceiptWidth(state.json["latestThermal"].get<std::string>());
  for (const char* kind : {"summary", "rentroll", "water", "unit", "expenses"}) {
    auto preview = Call("/api/report-preview", Json{{"kind", kind}, {"unitID", a1}});
    EXPECT_EQ(preview.status, 200) << kind;
    EXPECT_EQ(preview.json["ok"], true) << kind;
    auto exported = Call("/api/export-reports", Json{{"kind", kind}, {"unitID", a1}});
    EXPECT_EQ(exported.json["ok"], true) << kind << exported.raw.substr(0, 300);
  }

  // Results computed from those figures are not finite: nothing is written.
  const std::string before = Rows();
  // The requests themselves are in range (5, 100 and 5), so it is the outcome that is refused: an
  // infinite balance less 100 is still infinite. That is why these expect kResultOutOfRange and
  // not the sentences for bad input.
  EXPECT_EQ(Call("/api/bill-unit", Json{{"unitID", a1}, {"billingMonth", "2025-12"}, {"currentReading", 5}}).json,
            Json({{"ok", false}, {"error", msg::kResultOutOfRange}}));
  EXPECT_EQ(Call("/api/receipt", Json{{"unitID", a1}, {"paymentMode", "Cash"}, {"rentKES", 100}}).json,
            Json({{"ok", false}, {"error", msg::kResultOutOfRange}}));
  EXPECT_EQ(Call("/api/deposit-settle", Json{{"unitID", a1}, {"arrearsDeductedKES", 5}}).json,
            Json({{"ok", false}, {"error", msg::kResultOutOfRange}}));
  EXPECT_EQ(Rows(), before);
}

TEST_F(HostileValuesTest, TextsBeyondTheirLimitAreRefusedCountingCharacters) {
  AddUnit("A1", 10000);
  const std::string name120 = [] {
    std::string s;
    for (int i = 0; i < 120; ++i) s += "ū";  // 240 bytes, 120 characters
    return s;
  }();
  // Exactly at the limit, where a count of bytes would see 240 and refuse. The unit is stored
  // before the copy of the tables is taken, so it does not count as a change.
  EXPECT_EQ(Call("/api/unit", Json{{"unitCode", "B1"}, {"monthlyRent", 5000}, {"tenantName", name120}}).json,
            Json({{"ok", true}}));

  struct Case {
    const char* path;
    Json body;
    std::string error;
  };
  const std::string million(1000000, 'x');
  // The name, code and notes cases go over by exactly one character (121, 41 and 501); the
  // million-character texts go far past the limit.
  const Case cases[] = {
      {"/api/unit", {{"unitCode", "B2"}, {"monthlyRent", 5000}, {"tenantName", name120 + "a"}},
       msg::TextTooLong("tenant name", 120)},
      {"/api/unit", {{"unitCode", std::string(41, 'C')}, {"monthlyRent", 5000}},
       msg::TextTooLong("house or unit code", 40)},
      {"/api/receipt", {{"unitID", 1}, {"rentKES", 5}, {"mpesaCode", std::string(41, 'Q')}},
       msg::TextTooLong("M-Pesa code", 40)},
      {"/api/receipt", {{"unitID", 1}, {"rentKES", 5}, {"paymentMode", "Cash"}, {"notes", std::string(501, 'n')}},
       msg::TextTooLong("notes", 500)},
      {"/api/zidi-expense", {{"amountKES", 5}, {"payee", million}}, msg::TextTooLong("payee", 120)},
      {"/api/deposit-settle", {{"house_code", "A1"}, {"tenant_name", million}}, msg::TextTooLong("tenant name", 120)},
      {"/api/settings", {{"propertyName", million}}, msg::TextTooLong("property name", 120)},
  };
  const std::string before = Rows();
  for (const Case& c : cases)
    EXPECT_EQ(Call(c.path, c.body).json, Json({{"ok", false}, {"error", c.error}})) << c.path;
  EXPECT_EQ(Rows(), before);
  // Notes of 500 and a code of 40 characters pass, so the limits are inclusive. This comes after
  // the comparison because it does write a receipt.
  EXPECT_EQ(Call("/api/receipt", Json{{"unitID", 1}, {"rentKES", 5}, {"paymentMode", "Cash"},
                                      {"notes", std::string(500, 'n')}, {"mpesaCode", std::string(40, 'Q')}})
                .json["ok"],
            true);
}

TEST_F(HostileValuesTest, AMillionCharacterNameAlreadyStoredStillRendersEveryDocument) {
  std::int64_t a1 = AddUnit("A1", 10000);
  // An ordinary receipt first, so that there is a row to overwrite and a latest receipt for the
  // state document to print.
  ASSERT_EQ(Call("/api/receipt", Json{{"unitID", a1}, {"paymentMode", "Cash"}, {"rentKES", 5}}).json["ok"], true);
  const std::string name(1000000, 'N');
  // Put in by SQL because the API stops a tenant name at 120 characters. The receipt has its own
  // tenant_name beside the unit's, so both tables are changed.
  ASSERT_FALSE(db->Write("UPDATE rent_receipts SET tenant_name = :n, notes = :n;", {{"n", name}}));
  ASSERT_FALSE(db->Write("UPDATE units SET tenant_name = :n;", {{"n", name}}));

  auto state = Call("/api/state", std::string(), "GET");
  ASSERT_EQ(state.status, 200);
  // For a million letters the size bound below comes to 1,913,043 + 1,222,222 + 4,000 = 3,139,265
  // bytes, so printing either text a second time would break it.
  const std::string thermal = state.json["latestThermal"].get<std::string>();
  ExpectReceiptWidth(thermal);
  // The name in 23-character pieces under its label and the note in 36-character pieces after
  // its indent, each line 44 bytes with its break, plus the layout around them.
  EXPECT_LT(thermal.size(), name.size() * 44 / 23 + name.size() * 44 / 36 + 4000);
  for (const char* kind : {"summary", "rentroll", "unit"})
    EXPECT_EQ(Call("/api/report-preview", Json{{"kind", kind}, {"unitID", a1}}).json["ok"], true) << kind;
}

TEST_F(HostileValuesTest, TransactionTimeIsCutAtSixteenCharactersNotBytes) {
  // Arabic-Indic digits are two bytes each: sixteen bytes would end inside a letter.
  ASSERT_FALSE(db->Write(
      "INSERT INTO mpesa_unmatched (mpesa_code, sender_phone, sender_name, account_hint, amount_kes, tx_time) "
      "VALUES ('QX1', '2547', 'P', 'Z9', 10, '٢٠٢٥-١٢-٠١ ١٠:٠٥:٣٣');"));
  // Of nineteen stored characters the first sixteen stay: twelve two-byte digits and four one-byte
  // separators, 28 bytes. The last colon and the seconds are dropped.
  EXPECT_EQ(State()["unmatched"][0]["txTime"], "٢٠٢٥-١٢-٠١ ١٠:٠٥");
}

}  // namespace
}  // namespace kodiva
