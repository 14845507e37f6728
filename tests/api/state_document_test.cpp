/*
 * Checks the one large JSON document that /api/state returns: its fields and their order, its
 * figures and its lists. The first test takes an empty ledger, the second moves units between
 * occupied, vacant and in arrears to see the titles and badges change, and the third fills the
 * tables past their limits. Rows are mostly written straight to the database, so the document is
 * tested apart from the routes that normally create them.
 */
#include "api/state_document.h"

#include "api/api_fixture.h"

namespace kodiva {
namespace {

using testing::Json;
using testing::LedgerApiFixture;

// Returns the names in the order the document holds them, so comparing the result with a list
// checks the order too.
std::vector<std::string> Keys(const Json& object) {
  std::vector<std::string> keys;
  for (auto& [key, value] : object.items()) keys.push_back(key);
  return keys;
}

// Reduces the badges to their flags in document order. The tests rely on the positions: 0 is open
// even in an empty ledger, 1 is high occupancy, 2 is zero arrears and 3 is the tax badge.
std::vector<bool> Unlocked(const Json& state) {
  std::vector<bool> flags;
  for (const Json& badge : state["progress"]["badges"]) flags.push_back(badge["unlocked"].get<bool>());
  return flags;
}

class StateDocumentTest : public LedgerApiFixture {};

TEST_F(StateDocumentTest, AnEmptyLedger) {
  auto reply = Call("/api/state", "", "GET");
  ASSERT_EQ(reply.status, 200);
  const Json& state = reply.json;
  EXPECT_EQ(Keys(state), (std::vector<std::string>{"settings", "kpis", "totalExpensesKES", "netLandlordIncomeKES",
                                                   "progress", "units", "bills", "receipts", "latestReceiptHTML",
                                                   "latestThermal", "unmatched", "sms", "zidiExpenses",
                                                   "depositSettlements", "defaultReportHTML"}));
  EXPECT_EQ(Keys(state["kpis"]),
            (std::vector<std::string>{"totalCollectedKES", "rentCollectedKES", "waterGarbageCollectedKES",
                                      "depositCollectedKES", "kraMriTaxKES", "netLandlordPayoutKES",
                                      "totalArrearsKES", "totalDepositsHeldKES", "monthlyExpectedRentKES",
                                      "totalUnits", "occupiedUnits", "vacantUnits", "receiptCount",
                                      "unmatchedMpesaCount", "pendingSmsCount", "totalExpensesKES",
                                      "netLandlordIncomeKES"}));
  // With no units there is nothing to divide by or add up, and every figure must still be present
  // as 0.
  for (auto& [key, value] : state["kpis"].items()) EXPECT_EQ(value, 0) << key;
  // Needed next to the loop above because 0 and 0.0 compare as equal there: a count has to be sent
  // as a whole number.
  EXPECT_TRUE(state["kpis"]["totalUnits"].is_number_integer());
  EXPECT_EQ(state["settings"]["propertyType"], "apartments");
  EXPECT_EQ(state["progress"]["occupancyPct"], 0);
  EXPECT_EQ(state["progress"]["occupancyTitle"], "Add Your First Unit");
  EXPECT_EQ(Unlocked(state), (std::vector<bool>{true, false, false, false}));
  EXPECT_EQ(Keys(state["progress"]["badges"][0]),
            (std::vector<std::string>{"id", "icon", "title", "desc", "unlocked", "color"}));
  // An empty table gives an empty array, not null and not a missing field.
  for (const char* list : {"units", "bills", "receipts", "unmatched", "sms", "zidiExpenses", "depositSettlements"})
    EXPECT_EQ(state[list], Json::array()) << list;
  EXPECT_EQ(state["latestReceiptHTML"], "");
  EXPECT_EQ(state["latestThermal"], "");
  // The report has markup even when there is nothing to report, whereas the two receipt documents
  // are empty texts.
  EXPECT_NE(state["defaultReportHTML"].get<std::string>().find("<"), std::string::npos);
  // Other routes report success in an "ok" field; this document goes out without one.
  EXPECT_FALSE(state.contains("ok"));
}

TEST_F(StateDocumentTest, OccupancyTitlesAndBadges) {
  // The percentage is passed in separately from the counts. From 99.9 the title says fully
  // occupied, so 999 of 1000 gets it although one unit is empty, while 99.8 still shows the
  // counts. No units at all is a case of its own.
  struct Case {
    int total, occupied;
    double pct;
    const char* title;
  } cases[] = {{0, 0, 0, "Add Your First Unit"},
               {5, 4, 80, "4 of 5 Occupied"},
               {1000, 999, 99.9, "100% Fully Occupied!"},
               {1000, 998, 99.8, "998 of 1000 Occupied"},
               {3, 3, 100, "100% Fully Occupied!"}};
  for (const Case& c : cases) EXPECT_EQ(OccupancyTitle(c.total, c.occupied, c.pct), c.title) << c.total;

  // 4 of 5 occupied, all cleared: high occupancy and zero arrears unlock; no rent yet.
  for (const char* code : {"A1", "A2", "A3", "A4"}) AddUnit(code, 10000);
  // A unit without a tenant's name and phone counts as vacant, which makes 4 of 5 occupied, or 80
  // percent.
  AddUnit("A5", 10000, {{"tenantName", ""}, {"tenantPhone", ""}});
  Json state = State();
  EXPECT_EQ(state["kpis"]["occupiedUnits"], 4);
  EXPECT_EQ(state["progress"]["occupancyPct"], 80);
  EXPECT_EQ(state["progress"]["occupancyTitle"], "4 of 5 Occupied");
  EXPECT_EQ(Unlocked(state), (std::vector<bool>{true, true, true, false}));

  // Arrears on an occupied unit lock zero-arrears; rent received unlocks the tax badge.
  ASSERT_FALSE(db->Write("UPDATE units SET balance_kes = 500 WHERE unit_code = 'A1';"));
  // The payment goes to unit 2, which is A2, so the 500 owed by A1 stays and both badges change in
  // one step.
  ASSERT_EQ(Call("/api/receipt", Json{{"unitID", 2}, {"paymentMode", "Cash"}, {"rentKES", 100}}).json["ok"], true);
  EXPECT_EQ(Unlocked(State()), (std::vector<bool>{true, true, false, true}));

  // All vacant but a balance somewhere: zero-arrears stays locked because nobody is occupying.
  ASSERT_FALSE(db->Write("UPDATE units SET occupied = 0, balance_kes = 0;"));
  // Unit 3 is vacant by now, so this balance belongs to nobody living there. Occupied units in
  // arrears are down to none, but so are the occupied units.
  ASSERT_FALSE(db->Write("UPDATE units SET balance_kes = 5 WHERE id = 3;"));
  EXPECT_EQ(Unlocked(State())[2], false);
}

// Fills each table beyond the number of rows the document shows, with values that tell the rows
// apart, then checks the size, the first entries and the formatting of the lists.
TEST_F(StateDocumentTest, ListsAreLimitedOrderedAndShaped) {
  std::int64_t a1 = AddUnit("A1", 8000);
  std::int64_t b2 = AddUnit("B2", 9000);
  ASSERT_FALSE(db->WriteAll([&](TZidiWrite& w) {
    // The months run from 2011-01 to 2055-01, a different one for each bill. The creation text is
    // the same throughout, so it cannot be what puts bill 45 first.
    for (int i = 1; i <= 45; ++i)
      w.Execute("INSERT INTO monthly_bills (unit_id, billing_month, rent_kes, total_bill_kes, created_at) "
                "VALUES (:u, :m, 1, :t, 'x');",
                {{"u", a1}, {"m", "20" + std::to_string(10 + i) + "-01"}, {"t", static_cast<double>(i)}});
    // Odd receipts have no code and even ones do, so the two newest, R55 and R54, show both forms
    // side by side.
    for (int i = 1; i <= 55; ++i)
      w.Execute("INSERT INTO rent_receipts (receipt_no, unit_id, tenant_name, payment_mode, mpesa_code, "
                "total_paid_kes, created_at) VALUES (:n, :u, 'T', 'Cash', :c, :t, '2025-12-01 09:30:59');",
                {{"n", "R" + std::to_string(i)},
                 {"u", b2},
                 {"c", i % 2 ? sql::Value(nullptr) : sql::Value("QC" + std::to_string(i))},
                 {"t", static_cast<double>(i)}});
    // The three open rows are the oldest. Sorted by age alone they would fall outside the 40
    // shown, so finding them at the top proves that the status is sorted on first.
    for (int i = 1; i <= 45; ++i)
      w.Execute("INSERT INTO mpesa_unmatched (mpesa_code, sender_phone, sender_name, account_hint, amount_kes, "
                "tx_time, status) VALUES (:c, '2547', 'P', 'Z', 10, '2025-12-01 10:05:33', :s);",
                {{"c", "QU" + std::to_string(i)}, {"s", std::string(i <= 3 ? "OPEN" : "MATCHED")}});
    for (int i = 1; i <= 45; ++i)
      w.Execute("INSERT INTO sms_outbox (recipient_phone, unit_code, message_body, category, created_at) "
                "VALUES ('2547', 'A1', :m, 'BILL', '2025-12-01 10:05:33');",
                {{"m", "message " + std::to_string(i)}});
    // Odd numbers are dated January and even ones November. The last row inserted, 85, is
    // therefore a January row, and 84 is the newest of the latest date.
    for (int i = 1; i <= 85; ++i) {
      std::string date = "2025-" + std::string(i % 2 ? "01" : "11") + "-01";
      w.Execute("INSERT INTO zidi_expenses (expense_date, category, payee, amount_kes) VALUES (:d, 'Repairs', 'P', :a);",
                {{"d", date}, {"a", static_cast<double>(i)}});
      w.Execute("INSERT INTO deposit_settlements (settle_date, house_code, tenant_name) VALUES (:d, 'A1', :t);",
                {{"d", date}, {"t", "T" + std::to_string(i)}});
    }
  }));

  Json state = State();
  EXPECT_EQ(state["units"].size(), 2u);
  EXPECT_EQ(state["units"][0]["unitCode"], "A1");
  EXPECT_EQ(state["units"][0]["occupied"], true);
  EXPECT_EQ(state["bills"].size(), 40u);
  EXPECT_EQ(state["bills"][0]["totalBillKES"], 45);  // newest first
  // The bills were inserted without a name, so this one comes from the unit they belong to.
  EXPECT_EQ(state["bills"][0]["tenantName"], "Tenant A1");
  EXPECT_EQ(state["receipts"].size(), 50u);
  EXPECT_EQ(state["receipts"][0]["receiptNo"], "R55");
  EXPECT_EQ(state["receipts"][0]["mpesaCode"], "");  // no code: an empty text, not null
  EXPECT_EQ(state["receipts"][1]["mpesaCode"], "QC54");
  // Times are shown to the minute: the stored seconds, 59 here, are cut off and not rounded up.
  // The unmatched rows further down drop theirs in the same way.
  EXPECT_EQ(state["receipts"][0]["createdAt"], "2025-12-01 09:30");
  EXPECT_EQ(state["receipts"][0]["unitCode"], "B2");
  // Both latest documents are made from the newest receipt, the same one that heads the list.
  EXPECT_NE(state["latestThermal"].get<std::string>().find("R55"), std::string::npos);
  EXPECT_NE(state["latestReceiptHTML"].get<std::string>().find("R55"), std::string::npos);
  EXPECT_EQ(state["unmatched"].size(), 40u);
  EXPECT_EQ(state["unmatched"][0]["mpesaCode"], "QU3");  // open rows first, newest first
  EXPECT_EQ(state["unmatched"][2]["mpesaCode"], "QU1");
  // After QU3, QU2 and QU1 the matched rows begin, newest first again. Of those 42, 37 fit into
  // the 40 places.
  EXPECT_EQ(state["unmatched"][3]["mpesaCode"], "QU45");
  EXPECT_EQ(state["unmatched"][0]["txTime"], "2025-12-01 10:05");
  EXPECT_EQ(state["sms"].size(), 40u);
  EXPECT_EQ(state["sms"][0]["message"], "message 45");
  EXPECT_EQ(state["zidiExpenses"].size(), 80u);
  EXPECT_EQ(state["zidiExpenses"][0]["expenseDate"], "2025-11-01");  // latest date first, then newest id
  // The amount equals the row's number, so 84 confirms the order: by date first, then by id within
  // the date.
  EXPECT_EQ(state["zidiExpenses"][0]["amountKES"], 84);
  EXPECT_EQ(state["depositSettlements"].size(), 80u);
  EXPECT_EQ(state["depositSettlements"][0]["tenantName"], "T84");
  EXPECT_EQ(state["kpis"]["unmatchedMpesaCount"], 3);
  // The figures count the whole table and not the shortened list: 45 messages are pending although
  // 40 are shown. In the same way the 3 unmatched payments above are the open ones, whatever the
  // list holds.
  EXPECT_EQ(state["kpis"]["pendingSmsCount"], 45);
}

}  // namespace
}  // namespace kodiva
