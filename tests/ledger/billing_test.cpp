/*
 * Checks how BillUnit and BillAllFixed turn a unit's rent, meter reading and service charge into a
 * monthly_bills row, a higher balance and a queued SMS. The tests add units through the fixture,
 * call the ledger and then read the tables back with SQL, so they judge what was stored as well as
 * what was returned. The fixture's clock stands in March 2025, so a bill without a month lands in
 * 2025-03. Two tests take a Snapshot just before a call that must be refused, to show that no row
 * changed.
 */
#include "ledger/messages.h"
#include "ledger_fixture.h"

namespace kodiva {
namespace {

using BillingTest = testing::LedgerTest;

TEST_F(BillingTest, MeterBillRaisesTheBalanceAndQueuesTheStatement) {
  std::int32_t id = AddUnit("A1", 10000, "Jane", "0712345678", 0, 0, 100.0, 200);
  double total = 0;
  std::string error;
  ASSERT_TRUE(db_.BillUnit(id, "2025-03", 102.5, total, error)) << error;
  // 2.5 units of water cost 375, which is 150 a unit; with rent 10,000 and service 200 that makes
  // 10,575. The balance started at 0, so afterwards it equals the bill.
  EXPECT_DOUBLE_EQ(total, 10575);
  EXPECT_DOUBLE_EQ(UnitReal(id, "balance_kes"), 10575);
  EXPECT_DOUBLE_EQ(UnitReal(id, "last_water_reading"), 102.5);

  auto bill = db_.NewQuery("SELECT * FROM monthly_bills;");
  EXPECT_EQ(bill.Int("unit_id"), id);
  EXPECT_EQ(bill.Text("billing_month"), "2025-03");
  EXPECT_DOUBLE_EQ(bill.Real("prev_reading"), 100.0);
  EXPECT_DOUBLE_EQ(bill.Real("curr_reading"), 102.5);
  EXPECT_DOUBLE_EQ(bill.Real("water_units"), 2.5);
  EXPECT_DOUBLE_EQ(bill.Real("water_kes"), 375);
  EXPECT_DOUBLE_EQ(bill.Real("rent_kes"), 10000);
  EXPECT_DOUBLE_EQ(bill.Real("garbage_kes"), 200);
  EXPECT_DOUBLE_EQ(bill.Real("total_bill_kes"), 10575);
  EXPECT_EQ(bill.Text("created_at"), "2025-03-15 10:30");

  auto sms = db_.NewQuery("SELECT * FROM sms_outbox;");
  ASSERT_FALSE(sms.Eof());
  // The unit was saved with 0712345678; by the time the message is queued, the leading 0 has
  // become 254.
  EXPECT_EQ(sms.Text("recipient_phone"), "254712345678");
  EXPECT_EQ(sms.Text("unit_code"), "A1");
  EXPECT_EQ(sms.Text("category"), "BILL");
  EXPECT_EQ(sms.Text("status"), "QUEUED");
  EXPECT_EQ(sms.Text("created_at"), "2025-03-15 10:30:00");
  EXPECT_EQ(sms.Text("message_body"),
            "Our Apartments / Zidi (House / Unit A1 - 2025-03): Rent KES 10,000.00 + Water 2.5 units (100.0->102.5) "
            "KES 375.00 + Garbage & Security KES 200.00 = Month Bill KES 10,575.00. Total Due: KES 10,575.00. "
            "Paybill / Account: House Number");
}

TEST_F(BillingTest, TotalDueCarriesThePreviousBalance) {
  // The unit owes 1,500 and its meter stands at 10. Billing at 10 again adds no water, so the bill
  // is the 5,000 rent and the total due is 6,500.
  std::int32_t id = AddUnit("B2", 5000, "Ali", "0700000001", 1500, 0, 10);
  double total = 0;
  std::string error;
  ASSERT_TRUE(db_.BillUnit(id, "2025-03", 10, total, error)) << error;
  std::string body = db_.NewQuery("SELECT message_body FROM sms_outbox;").Text("message_body");
  EXPECT_NE(body.find("= Month Bill KES 5,000.00. Total Due: KES 6,500.00."), std::string::npos) << body;
}

TEST_F(BillingTest, ReadingsAtOrJustBelowThePreviousAreAcceptedFurtherBelowRefused) {
  struct Case {
    double reading;
    bool accepted;
    // The difference is stored as it is, not raised to zero, so a reading 0.00005 low gives
    // slightly negative units. The cases place the limit between 0.00005 and 0.0002.
    double waterUnits;
  } cases[] = {{100.0, true, 0}, {100.0 - 0.00005, true, -0.00005}, {100.0 - 0.0002, false, 0}, {99.0, false, 0}};
  for (const auto& c : cases) {
    // The code is made from the reading, so 99.0 gives M9900000. Each case thus has a unit of its
    // own and cannot trip over the rule of one bill a month.
    std::int32_t id = AddUnit("M" + std::to_string(static_cast<int>(c.reading * 100000)), 1000, "", "", 0, 0, 100.0);
    // Starts at -1 so that the 0 expected after a refusal must have been written by BillUnit.
    double total = -1;
    std::string error;
    std::string before = Snapshot();
    EXPECT_EQ(db_.BillUnit(id, "2025-03", c.reading, total, error), c.accepted) << c.reading;
    if (c.accepted) {
      EXPECT_NEAR(db_.NewQuery("SELECT water_units FROM monthly_bills WHERE unit_id = :u;", {{"u", std::int64_t{id}}})
                      .Real("water_units"),
                  c.waterUnits, 1e-12);
    } else {
      EXPECT_EQ(total, 0);
      EXPECT_EQ(Snapshot(), before);
    }
  }
  std::int32_t a1 = AddUnit("A1", 1000, "", "", 0, 0, 100.0);
  double total = 0;
  std::string error;
  EXPECT_FALSE(db_.BillUnit(a1, "2025-03", 99.0, total, error));
  EXPECT_EQ(error, "Current meter reading (99.0) cannot be lower than previous reading (100.0) for A1.");
}

TEST_F(BillingTest, BillingTwiceInAMonthIsRefusedAndChangesNothing) {
  std::int32_t id = AddUnit("A1", 8000, "Jane", "0712345678", 0, 0, 40);
  double total = 0;
  std::string error;
  ASSERT_TRUE(db_.BillUnit(id, "  ", 45, total, error)) << error;  // empty month bills the current month
  EXPECT_EQ(db_.NewQuery("SELECT billing_month FROM monthly_bills;").Text("billing_month"), "2025-03");
  std::string before = Snapshot();
  // 50 is above the 45 now stored as the last reading, so only the month can be the reason for
  // this refusal.
  EXPECT_FALSE(db_.BillUnit(id, "2025-03", 50, total, error));
  EXPECT_EQ(error, "House / Unit A1 has already been billed for 2025-03.");
  EXPECT_EQ(Snapshot(), before);

  // The vocabulary follows the profile.
  TPropertySettings profile = db_.LoadSettings();
  // ApplyPreset works on this copy; the refusal below speaks of a Room after SaveSettings has
  // stored it.
  TZidiDB::ApplyPreset("hostel", profile);
  ASSERT_TRUE(db_.SaveSettings(profile, error)) << error;
  EXPECT_FALSE(db_.BillUnit(id, "2025-03", 50, total, error));
  EXPECT_EQ(error, "Room A1 has already been billed for 2025-03.");
}

TEST_F(BillingTest, UnknownUnitsAndUnitsWithoutPhoneOrTenant) {
  double total = 0;
  std::string error;
  for (std::int32_t bad : {0, -1, 77}) {
    EXPECT_FALSE(db_.BillUnit(bad, "2025-03", 1, total, error));
    EXPECT_EQ(error, msg::kSelectUnitFirst);
  }
  // A unit without a tenant can still be billed by hand, unlike in BillAllFixed. It has no phone,
  // so no statement is queued.
  std::int32_t vacant = AddUnit("V1", 3000);
  ASSERT_TRUE(db_.BillUnit(vacant, "2025-03", 0, total, error)) << error;
  EXPECT_EQ(total, 3000);
  EXPECT_EQ(Count("sms_outbox"), 0);
}

TEST_F(BillingTest, BillAllFixedBillsOccupiedUnitsNotYetBilled) {
  std::int32_t a = AddUnit("A1", 1000, "One", "", 0, 0, 12.5, 100);
  std::int32_t b = AddUnit("A2", 2000, "Two", "0700000002");
  AddUnit("A3", 3000, "Three");
  std::int32_t vacant = AddUnit("A4", 4000);
  double total = 0;
  std::string error;
  ASSERT_TRUE(db_.BillUnit(b, "2025-04", 0, total, error)) << error;

  std::int32_t billed = -1;
  // Of the four units, A2 already has its April bill and A4 has no tenant, which leaves A1 and A3.
  EXPECT_TRUE(db_.BillAllFixed("2025-04", billed, error));
  EXPECT_EQ(billed, 2);
  EXPECT_EQ(error, "");
  EXPECT_EQ(Count("monthly_bills", "unit_id = " + std::to_string(vacant)), 0);
  auto bill = db_.NewQuery("SELECT * FROM monthly_bills WHERE unit_id = :u;", {{"u", std::int64_t{a}}});
  // A fixed bill takes no meter reading: water is 0 and the total is rent 1,000 plus service 100.
  // The meter stays at 12.5, so a later metered bill still counts from there.
  EXPECT_EQ(bill.Real("water_kes"), 0);
  EXPECT_EQ(bill.Real("total_bill_kes"), 1100);
  EXPECT_EQ(UnitReal(a, "last_water_reading"), 12.5);

  EXPECT_TRUE(db_.BillAllFixed("2025-04", billed, error));
  EXPECT_EQ(billed, 0);
  EXPECT_TRUE(db_.BillAllFixed("", billed, error));  // the current month, 2025-03
  // Being billed for April does not block March, since the check is made for the month asked: A1,
  // A2 and A3 are billed and vacant A4 is passed over.
  EXPECT_EQ(billed, 3);
}

}  // namespace
}  // namespace kodiva
