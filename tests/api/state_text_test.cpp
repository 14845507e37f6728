#include "api/state_document.h"

#include <gtest/gtest.h>

#include "api/json_reply.h"
#include "ledger/ledger_fixture.h"

namespace kodiva {
namespace {

class StateTextTest : public testing::LedgerTest {};

// The document is written as text, not dumped from a tree: it must still be exactly the
// canonical dump of what it holds, whatever the stored texts contain.
TEST_F(StateTextTest, IsTheCanonicalDumpOfItsOwnContent) {
  const std::string awkward = std::string("Wanjik\xc5\xa9 \"Q\" \\ \n\x01 </b> & ") + '\xff';
  std::int32_t first = AddUnit("A-101", 15000, "Achieng Otieno", "254712345678", 1200, 15000);
  AddUnit("A-102", 8500);
  std::int32_t third = AddUnit("B-201", 25000, "Kamau", "254722000111");
  ASSERT_FALSE(db_.Write("UPDATE units SET tenant_name = :t WHERE id = :id;",
                         {{"t", awkward}, {"id", std::int64_t{third}}}));
  TRentReceiptRecord receipt;
  std::string error;
  ASSERT_TRUE(db_.RecordPayment(first, "Cash", "", 15000, 500, 0, "", receipt, error)) << error;
  ASSERT_TRUE(db_.RecordPayment(third, "M-Pesa Paybill", "qgh7xk2l9p", 25000, 0, 0, awkward, receipt, error))
      << error;

  const std::string text = BuildStateJson(db_);
  ordered_json state = ordered_json::parse(text, nullptr, false, false);
  ASSERT_FALSE(state.is_discarded()) << text.substr(0, 400);
  // Invalid UTF-8 is replaced in the document, so the re-dump must match it byte for byte.
  EXPECT_EQ(DumpJson(state), text);

  std::vector<std::string> keys;
  for (const auto& [key, value] : state.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"settings", "kpis", "totalExpensesKES", "netLandlordIncomeKES",
                                             "progress", "units", "bills", "receipts", "latestReceiptHTML",
                                             "latestThermal", "unmatched", "sms", "zidiExpenses",
                                             "depositSettlements", "defaultReportHTML"}));
  ASSERT_EQ(state["units"].size(), 3u);
  EXPECT_EQ(state["units"][2]["tenantName"], std::string("Wanjik\xc5\xa9 \"Q\" \\ \n\x01 </b> & \xef\xbf\xbd"));
  EXPECT_EQ(state["units"][0]["occupied"], true);
  EXPECT_EQ(state["units"][1]["occupied"], false);
  ASSERT_EQ(state["receipts"].size(), 2u);
  EXPECT_EQ(state["receipts"][0]["mpesaCode"], "QGH7XK2L9P");
  EXPECT_EQ(state["receipts"][1]["mpesaCode"], "");  // stored as NULL
  EXPECT_EQ(state["receipts"][0]["createdAt"].get<std::string>().size(), 16u);
  // The newest receipt is the one rendered.
  const std::string newestNo = state["receipts"][0]["receiptNo"];
  EXPECT_NE(state["latestReceiptHTML"].get<std::string>().find(newestNo), std::string::npos);
  EXPECT_NE(state["latestThermal"].get<std::string>().find(newestNo), std::string::npos);
}

}  // namespace
}  // namespace kodiva
