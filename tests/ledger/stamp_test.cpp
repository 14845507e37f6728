#include "ledger/stamp.h"

#include <gtest/gtest.h>

#include <ctime>

#include "common/clock.h"

namespace kodiva {
namespace {

std::string Strftime(std::time_t t, const char* format) {
  std::tm local{};
  localtime_r(&t, &local);
  char buffer[64];
  return std::string(buffer, std::strftime(buffer, sizeof buffer, format, &local));
}

// Each form is what the clock reads in that form alone, at ordinary moments and at the last
// second of a year and of a month, where a form cut from another would show a slip.
TEST(LedgerStampTest, EachFormReadsTheSameMomentInItsOwnShape) {
  const std::time_t moments[] = {1740823200 /* 2025-03-01 */, 1767225599 /* 2025-12-31 23:59:59 UTC */,
                                 1738367999 /* 2025-01-31 23:59:59 UTC */, 4102444799 /* 2099-12-31 */};
  for (std::time_t t : moments) {
    ScopedClock clock(t);
    TLedgerStamp stamp = LedgerStampNow();
    EXPECT_EQ(stamp.year, Strftime(t, "%Y")) << t;
    EXPECT_EQ(stamp.month, Strftime(t, "%Y-%m")) << t;
    EXPECT_EQ(stamp.date, Strftime(t, "%Y-%m-%d")) << t;
    EXPECT_EQ(stamp.minute, Strftime(t, "%Y-%m-%d %H:%M")) << t;
    EXPECT_EQ(stamp.seconds, Strftime(t, "%Y-%m-%d %H:%M:%S")) << t;
  }
}

}  // namespace
}  // namespace kodiva
