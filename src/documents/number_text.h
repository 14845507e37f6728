#pragma once
// Numbers written into documents. Every form here uses a point as the decimal separator
// whatever the process's locale says, so a stamp angle or a register amount never turns
// into "61,60" on a machine set up for another language.

#include <string>

namespace kodiva {

// printf-style "%.Nf", locale-free; a value that rounds to zero never shows a minus sign.
std::string FixedDecimals(double value, int decimals);

// A plain amount "#,##0.00" (no currency word), as on receipt lines and report tables.
std::string AmountText(double amount);

}  // namespace kodiva
