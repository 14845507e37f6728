#pragma once
// What a receipt says about the tenant's account after the payment, from balance_after_kes:
// arrears above 0.009, advance credit below -0.009, otherwise cleared.

#include <string>

namespace kodiva {

struct TAccountStatus {
  std::string thermalLabel;   // the label of the roll receipt's balance line
  double thermalAmount = 0;   // the amount shown on that line
  std::string htmlText;       // the status line of the official receipt (plain text, no markup)
  std::string htmlColor;
};

TAccountStatus AccountStatusOf(double balanceAfter);

}  // namespace kodiva
