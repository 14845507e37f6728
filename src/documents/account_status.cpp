#include "documents/account_status.h"

#include <cmath>

#include "ledger/money.h"

namespace kodiva {

namespace {
constexpr double kZeroTolerance = 0.009;
constexpr const char* kOwedColor = "#b91c1c";
constexpr const char* kClearColor = "#059669";
}  // namespace

TAccountStatus AccountStatusOf(double balanceAfter) {
  if (balanceAfter > kZeroTolerance)
    return {"Arrears Balance", balanceAfter, "Arrears Balance Due: " + FormatKES(balanceAfter), kOwedColor};
  if (balanceAfter < -kZeroTolerance) {
    double credit = std::fabs(balanceAfter);
    return {"Advance Credit", credit, "Advance Rent Credit: " + FormatKES(credit), kClearColor};
  }
  // A cleared account prints 0.00: a leftover fraction such as 0.005 would otherwise round to
  // 0.01 beside the word "Cleared".
  return {"Balance (Cleared)", 0.0, "Account Cleared (KES 0.00 Arrears)", kClearColor};
}

}  // namespace kodiva
