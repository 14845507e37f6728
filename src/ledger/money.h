#pragma once
// How the ledger writes money and recognises phone numbers. Pure functions: no database,
// no locale (comma thousands and point decimals whatever the process locale says).

#include <string>
#include <string_view>

namespace kodiva {

// "KES 1,234.50", or "-KES 1,500.00" for amounts below -0.005.
std::string FormatKES(double amount);

// "Kenya Shillings One Thousand Two Hundred Thirty-Four and 50/100 Only". The sign is never written.
std::string AmountInWords(double amount);

// A number with exactly one decimal, like printf's "%.1f" but always with a point.
std::string FormatOneDecimal(double value);

// Words for 1..999 ("Two Hundred Thirty-Four"); empty for anything else.
std::string NumberWords(int n);

// Digits only, with 254 put in front of a local 07.../01... or 7.../1... number.
std::string NormalizePhone(std::string_view phone);

}  // namespace kodiva
