#pragma once
// The A4-style official rent receipt: one inline-styled HTML fragment with the logo, the
// numbered allocation table, the amount in words, the bar pattern, the stamp and a signature.

#include <string>
#include <string_view>

#include "ledger/ledger_types.h"

namespace kodiva {

// The allocation table being built: rows are numbered 1, 2, 3 over the parts present.
struct TAllocationRows {
  int counter = 0;
  std::string rows;
};

// Appends a numbered row for a positive amount; does nothing otherwise.
void AllocationRow(TAllocationRows& table, std::string_view label, double amount);

std::string OfficialReceiptHtml(const TRentReceiptRecord& receipt, const TPropertySettings& profile);

}  // namespace kodiva
