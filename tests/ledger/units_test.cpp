/*
 * Covers how a unit is saved and vacated. SaveUnit finds the row by the tidied unit code, so
 * different spellings reach the same unit, and it rewrites the stored values or refuses before
 * touching anything. VacateUnit clears what belongs to the tenant and keeps what belongs to the
 * unit.
 */
#include "ledger/messages.h"
#include "ledger_fixture.h"

namespace kodiva {
namespace {

using UnitsTest = testing::LedgerTest;

TEST_F(UnitsTest, SavingTheSameCodeInAnyFormUpdatesOneRowAndRewritesEveryColumn) {
  std::string error;
  ASSERT_TRUE(db_.SaveUnit("hse a1", "2 Bedroom", 9000, 200, 50, "Jane Wanjiku", "0712 345 678", 5000, 1200, error))
      << error;
  std::int32_t id = UnitId("A1");
  ASSERT_GT(id, 0);
  EXPECT_EQ(UnitText(id, "tenant_phone"), "254712345678");
  EXPECT_EQ(UnitText(id, "updated_at"), "2025-03-15 10:30");
  EXPECT_EQ(UnitReal(id, "occupied"), 1);

  // The second save has a blank tenant name, which makes the unit vacant, and an empty category,
  // which falls back to "1 Bedroom". Negative fee, reading and deposit are stored as 0.
  ASSERT_TRUE(db_.SaveUnit(" A1 ", "", 9500, -10, -1, "   ", "0722000000", -300, -450, error)) << error;
  EXPECT_EQ(Count("units"), 1);
  EXPECT_EQ(UnitId("A1"), id);
  EXPECT_EQ(UnitText(id, "unit_category"), "1 Bedroom");
  EXPECT_EQ(UnitReal(id, "monthly_rent"), 9500);
  EXPECT_EQ(UnitReal(id, "garbage_fee"), 0);
  EXPECT_EQ(UnitReal(id, "last_water_reading"), 0);
  EXPECT_EQ(UnitReal(id, "deposit_held"), 0);
  EXPECT_EQ(UnitReal(id, "balance_kes"), -450);  // advance credit is kept negative
  EXPECT_EQ(UnitText(id, "tenant_name"), "");
  EXPECT_EQ(UnitReal(id, "occupied"), 0);
  EXPECT_EQ(UnitText(id, "tenant_phone"), "254722000000");  // a vacant unit still keeps the phone given
}

TEST_F(UnitsTest, RefusalsNameTheMissingFieldAndWriteNothing) {
  // B1 exists beforehand, so a refused save that still overwrote its rent would change the
  // snapshot.
  AddUnit("B1", 4000, "Tenant");
  struct Case {
    const char* code;
    double rent;
    const char* message;
  } cases[] = {
      {"   ", 5000, msg::kUnitCodeRequired},
      {"\t\r\n", 5000, msg::kUnitCodeRequired},
      {"B1", 0, msg::kMonthlyRentRequired},
      {"B1", -100, msg::kMonthlyRentRequired},
      {"B1", std::nan(""), msg::kMonthlyRentRequired},
  };
  std::string before = Snapshot();
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(db_.SaveUnit(c.code, "x", c.rent, 0, 0, "X", "", 0, 0, error)) << c.code;
    EXPECT_EQ(error, c.message) << c.code;
  }
  EXPECT_EQ(Snapshot(), before);
}

TEST_F(UnitsTest, VacatingClearsTheTenancyButKeepsTheUnit) {
  std::int32_t id = AddUnit("C3", 7000, "Otieno", "0711111111", 2500, 7000, 88.5, 300);
  std::string error;
  ASSERT_TRUE(db_.VacateUnit(id, error)) << error;
  EXPECT_EQ(UnitText(id, "tenant_name"), "");
  EXPECT_EQ(UnitText(id, "tenant_phone"), "");
  EXPECT_EQ(UnitReal(id, "balance_kes"), 0);
  EXPECT_EQ(UnitReal(id, "deposit_held"), 0);
  EXPECT_EQ(UnitReal(id, "occupied"), 0);
  EXPECT_EQ(UnitReal(id, "monthly_rent"), 7000);
  EXPECT_EQ(UnitReal(id, "last_water_reading"), 88.5);
  EXPECT_EQ(UnitReal(id, "garbage_fee"), 300);
  EXPECT_EQ(UnitText(id, "unit_code"), "C3");

  EXPECT_TRUE(db_.VacateUnit(9999, error)) << "an unknown id changes nothing and is not an error";
  // Zero and negative ids are refused outright, unlike a positive id that matches no unit.
  for (std::int32_t bad : {0, -4}) {
    EXPECT_FALSE(db_.VacateUnit(bad, error));
    EXPECT_EQ(error, msg::kSelectValidUnit);
  }
}

}  // namespace
}  // namespace kodiva
