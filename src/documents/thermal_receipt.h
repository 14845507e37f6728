#pragma once
// The 80 mm roll receipt: plain text, 42 characters a line, CR LF breaks.

#include <string>
#include <string_view>

#include "ledger/ledger_types.h"

namespace kodiva {

// "  Label", spaces, and the amount "#,##0.00" ending in column 42; a long label wraps.
std::string AmountLine(std::string_view label, double amount);

std::string ThermalReceipt(const TRentReceiptRecord& receipt, const TPropertySettings& profile);

}  // namespace kodiva
