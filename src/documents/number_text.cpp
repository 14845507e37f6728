#include "documents/number_text.h"

#include <charconv>
#include <string_view>

#include "ledger/money.h"

namespace kodiva {

std::string FixedDecimals(double value, int decimals) {
  char buffer[400];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  if (result.ec != std::errc()) return "0";  // only for values no ledger can hold
  std::string text(buffer, result.ptr);
  if (text.front() == '-' && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
  return text;
}

std::string AmountText(double amount) {
  // FormatKES owns the grouping and rounding; the plain form is the same figure without its
  // currency word, so receipts and reports can never disagree with the KES totals.
  std::string kes = FormatKES(amount);
  constexpr std::string_view kNegative = "-KES ", kPositive = "KES ";
  if (kes.starts_with(kNegative)) return "-" + kes.substr(kNegative.size());
  std::string plain = kes.starts_with(kPositive) ? kes.substr(kPositive.size()) : kes;
  if (plain.starts_with("-") && plain.find_first_not_of("-0.,") == std::string::npos) plain.erase(0, 1);
  return plain;
}

}  // namespace kodiva
