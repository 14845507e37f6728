// One landlord's month over HTTP, from registering units to the exported reports, with
// the state document checked against every step.

#include <filesystem>

#include "api/api_fixture.h"

namespace kodiva {
namespace {

using testing::Json;
using testing::LedgerApiFixture;

// Walks one ledger through settings, billing, payment, Paybill import, an expense and a deposit
// settlement. Steps use ids and balances left by earlier ones, so the order of calls matters.
// Operations are posted through one helper that checks the reply and hands back its JSON, and the
// closing state document is compared with totals worked out by hand from the same steps.
class LandlordFlowTest : public LedgerApiFixture {
 protected:
  // ASSERT cannot be used in a function that returns a value, so a failed step is reported and the
  // flow carries on.
  Json Ok(const std::string& path, const Json& body) {
    auto reply = Call(path, body);
    EXPECT_EQ(reply.status, 200) << path;
    EXPECT_EQ(reply.json["ok"], true) << path << " " << reply.raw.substr(0, 300);
    return reply.json;
  }
};

TEST_F(LandlordFlowTest, AMonthOfRentWaterPaybillExpensesAndAMoveOut) {
  // Set before any bill, because A1's water is charged at this rate.
  Ok("/api/settings", {{"propertyName", "Baraka Court"}, {"waterRate", 200}});
  std::int64_t a1 = AddUnit("A1", 12000, {{"garbageFee", 500}, {"openingMeter", 100}, {"depositHeld", 12000},
                                          {"tenantPhone", "0711000001"}});
  std::int64_t a2 = AddUnit("A2", 9000, {{"garbageFee", 300}, {"tenantPhone", "0711000002"}});
  AddUnit("A3", 8000, {{"tenantName", ""}, {"tenantPhone", ""}});  // vacant

  Json bill = Ok("/api/bill-unit", {{"unitID", a1}, {"currentReading", 106.5}, {"billingMonth", "2025-12"}});
  EXPECT_EQ(bill["totalFormatted"], "KES 13,800.00");  // 12,000 + 6.5 × 200 + 500
  EXPECT_EQ(Ok("/api/bill-all-fixed", {{"billingMonth", "2025-12"}})["billedCount"], 1);  // only A2 is left

  // 12,000 + 1,800 pays the whole 13,800 bill, so A1 owes nothing when it moves out.
  Json paid = Ok("/api/receipt", {{"unitID", a1}, {"mpesaCode", "SLK1A2B3C4"}, {"rentKES", 12000},
                                  {"utilityKES", 1800}, {"depositKES", 0}});
  Json viewed = Ok("/api/receipt-view", {{"receiptNo", paid["receiptNo"]}});
  EXPECT_EQ(viewed["thermal80mm"], paid["thermal80mm"]);

  // The first row's a2 finds unit A2 despite the lower case, and 9,300 is exactly its bill of
  // 9,000 + 300. No unit is called Q7, so the second row is parked until it is assigned by hand.
  Json imported = Ok("/api/import-paybill",
                     {{"csvText",
                       "ReceiptNo,CompletionTime,SenderPhone,SenderName,AccountHouseNo,AmountKES\n"
                       "SLK9Z8Y7X6,2025-12-03 08:15,0711000002,Tenant A2,a2,9300\n"
                       "SLK5W4V3U2,2025-12-03 09:40,0799000000,Stranger,Q7,1000\n"}});
  EXPECT_EQ(imported, Json({{"ok", true}, {"matched", 1}, {"unmatched", 1}, {"dupes", 0}}));
  std::int64_t parked = State()["unmatched"][0]["id"];
  Json assigned = Ok("/api/assign-unmatched", {{"unmatchedID", parked}, {"unitID", a2}});
  EXPECT_EQ(assigned["unitCode"], "A2");

  Json expense = Ok("/api/zidi-expense", {{"expenseDate", "2025-12-05"}, {"category", "Repairs"},
                                          {"houseCode", "A1"}, {"payee", "Fundi"}, {"amountKES", 2500}});
  // 12,000 held less 2,500 for repairs leaves 9,500 to refund.
  Json settled = Ok("/api/deposit-settle", {{"unitID", a1}, {"settleDate", "2025-12-31"},
                                            {"repairDeductedKES", 2500}, {"markVacant", true}});
  EXPECT_EQ(settled["netRefundKES"], 9500);

  // Read before the dispatch empties the queue. The three receipts are the one entered by hand,
  // the matched Paybill row and the assigned one.
  Json beforeDispatch = State();
  std::int64_t queued = beforeDispatch["kpis"]["pendingSmsCount"];
  EXPECT_EQ(queued, 2 + 3);  // two bills, three receipts
  EXPECT_EQ(Ok("/api/dispatch-sms", Json::object())["dispatched"], queued);

  for (const char* kind : {"rentroll", "water", "unit", "expenses", "summary"}) {
    Json preview = Ok("/api/report-preview", {{"kind", kind}, {"unitID", a1}});
    EXPECT_FALSE(preview["reportHTML"].get<std::string>().empty()) << kind;
    Json exported = Ok("/api/export-reports", {{"kind", kind}, {"unitID", a1}});
    EXPECT_TRUE(std::filesystem::exists(exported["htmlPath"].get<std::string>())) << kind;
    EXPECT_TRUE(std::filesystem::exists(exported["csvPath"].get<std::string>())) << kind;
  }

  Json state = State();
  const Json& k = state["kpis"];
  EXPECT_EQ(state["settings"]["propertyName"], "Baraka Court");
  EXPECT_EQ(k["totalUnits"], 3);
  EXPECT_EQ(k["occupiedUnits"], 1);  // A1 moved out, A3 was never let
  EXPECT_EQ(k["vacantUnits"], 2);
  EXPECT_EQ(k["receiptCount"], 3);
  EXPECT_EQ(k["totalCollectedKES"], 13800 + 9300 + 1000);
  EXPECT_EQ(k["rentCollectedKES"], 12000 + 9000 + 1000);  // Paybill money goes to rent first
  EXPECT_EQ(k["waterGarbageCollectedKES"], 1800 + 300);
  // Tax is 7.5% of the 22,000 rent alone, which is 1,650, and the payout is 24,100 - 1,650 =
  // 22,450.
  EXPECT_DOUBLE_EQ(k["kraMriTaxKES"].get<double>(), 22000 * 0.075);
  EXPECT_DOUBLE_EQ(k["netLandlordPayoutKES"].get<double>(), 24100 - 22000 * 0.075);
  // The 2,500 kept from the deposit is not added to the 2,500 expense. The income on the next
  // line, 21,600, has no tax taken off.
  EXPECT_EQ(k["totalExpensesKES"], 2500);
  EXPECT_EQ(k["netLandlordIncomeKES"], 24100 - 2500);
  EXPECT_EQ(k["unmatchedMpesaCount"], 0);
  EXPECT_EQ(k["pendingSmsCount"], 0);
  // A2's rent alone, since vacant units are not counted.
  EXPECT_EQ(k["monthlyExpectedRentKES"], 9000);
  EXPECT_EQ(k["totalDepositsHeldKES"], 0);
  EXPECT_EQ(k["totalArrearsKES"], 0);  // A2 paid 9,300 + 1,000 against a 9,300 bill: in credit
  EXPECT_EQ(state["units"][1]["balanceKES"], -1000);
  EXPECT_EQ(state["progress"]["occupancyTitle"], "1 of 3 Occupied");
  EXPECT_EQ(state["bills"].size(), 2u);
  EXPECT_EQ(state["receipts"].size(), 3u);
  // Newest first: the assigned receipt was the last one made.
  EXPECT_EQ(state["receipts"][0]["receiptNo"], assigned["receiptNo"]);
  EXPECT_EQ(state["latestThermal"], assigned["thermal80mm"]);
  EXPECT_EQ(state["unmatched"][0]["status"], "MATCHED");
  EXPECT_EQ(state["unmatched"][0]["matchedReceipt"], assigned["receiptNo"]);
  EXPECT_EQ(state["zidiExpenses"][0]["id"], expense["id"]);
  EXPECT_EQ(state["depositSettlements"][0]["netRefundKES"], 9500);
  for (const Json& sms : state["sms"]) EXPECT_EQ(sms["status"], "SENT");
}

}  // namespace
}  // namespace kodiva
