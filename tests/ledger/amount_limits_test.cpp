// Amounts that are not finite never enter the ledger, whichever operation they come through.
#include <functional>
#include <limits>

#include "ledger/amount_limits.h"
#include "ledger/messages.h"
#include "ledger_fixture.h"

namespace kodiva {
namespace {

using AmountLimitsTest = testing::LedgerTest;

// Usable in constant expressions; the tests need it with both signs.
constexpr double kInf = std::numeric_limits<double>::infinity();

// The limit itself is accepted on both sides. Doubles near 1e12 lie about 0.0001 apart, so 1e12 +
// 0.01 really is a larger value and tests the edge.
TEST(IsLedgerAmountTest, AcceptsUpToATrillionEitherWay) {
  for (double v : {0.0, -0.0, 1e12, -1e12, 999999999999.99, 0.01}) EXPECT_TRUE(IsLedgerAmount(v)) << v;
  for (double v : {kInf, -kInf, std::nan(""), 1e12 + 0.01, -1.5e12, 1e308})
    EXPECT_FALSE(IsLedgerAmount(v)) << v;
}

TEST_F(AmountLimitsTest, InfinityAndNotANumberAreRefusedWithTheOperationsSentence) {
  // A real unit, so the calls that take an id are refused for their amount and not for a missing
  // unit.
  std::int32_t a1 = AddUnit("A1", 10000, "Jane", "0712345678");
  struct Case {
    const char* name;
    // Returns the operation's own success flag and leaves its sentence in the argument.
    std::function<bool(std::string&)> run;
    std::string error;
  };
  // Output arguments shared by the lambdas, which hold them by reference.
  TRentReceiptRecord receipt;
  double total = 0;
  std::int32_t id = 0;
  const Case cases[] = {
      {"rent", [&](std::string& e) { return db_.SaveUnit("B1", "", kInf, 0, 0, "", "", 0, 0, e); },
       msg::kMonthlyRentRequired},
      {"balance", [&](std::string& e) { return db_.SaveUnit("B1", "", 5, 0, 0, "", "", 0, -kInf, e); },
       msg::kMonthlyRentRequired},
      {"reading", [&](std::string& e) { return db_.BillUnit(a1, "2025-03", kInf, total, e); },
       msg::kMeterReadingOutOfRange},
      {"receipt", [&](std::string& e) { return db_.RecordPayment(a1, "Cash", "", kInf, 0, 0, "", receipt, e); },
       msg::kPaymentAmountRequired},
      {"negative receipt part",
       [&](std::string& e) { return db_.RecordPayment(a1, "Cash", "", 5, -kInf, 0, "", receipt, e); },
       msg::kPaymentAmountRequired},
      {"expense", [&](std::string& e) { return db_.AddExpense("", "", "", "", kInf, "", "", id, e); },
       msg::kExpenseAmountRequired},
      {"repairs",
       [&](std::string& e) {
         double refund = 0;
         // Not-a-number needs its own case, since each ordered comparison with it is false and a
         // plain "greater than" check would let it pass.
         return db_.SettleDeposit("", a1, "", "", 0, 0, std::nan(""), false, false, "", false, refund, id, e);
       },
       msg::kSettleAmountOutOfRange},
  };
  // Taken after the unit is added, so only writes by the refused calls can make a difference.
  const std::string before = Snapshot();
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(c.run(error)) << c.name;
    EXPECT_EQ(error, c.error) << c.name;
  }
  EXPECT_EQ(Snapshot(), before);
}

}  // namespace
}  // namespace kodiva
