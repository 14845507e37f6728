#include "ledger/money.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace kodiva {

namespace {

constexpr const char* kOnesWords[20] = {"",        "One",     "Two",       "Three",    "Four",
                                        "Five",    "Six",     "Seven",     "Eight",    "Nine",
                                        "Ten",     "Eleven",  "Twelve",    "Thirteen", "Fourteen",
                                        "Fifteen", "Sixteen", "Seventeen", "Eighteen", "Nineteen"};
constexpr const char* kTensWords[10] = {"", "", "Twenty", "Thirty", "Forty", "Fifty", "Sixty", "Seventy", "Eighty", "Ninety"};

// The exact decimal digits of a non-negative double, rounded to `decimals` places.
// std::to_chars never consults the locale.
std::string FixedDigits(double value, int decimals) {
  char buffer[400];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  if (result.ec != std::errc()) return decimals > 0 ? "0." + std::string(decimals, '0') : "0";
  return std::string(buffer, result.ptr);
}

// One pass from the left: the largest amounts have over 300 digits.
std::string GroupThousands(const std::string& digits) {
  std::string out;
  out.reserve(digits.size() + digits.size() / 3);
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

// "#,##0.00" for a non-negative amount.
std::string Pattern(double amount) {
  std::string fixed = FixedDigits(amount, 2);
  std::size_t point = fixed.find('.');
  return GroupThousands(fixed.substr(0, point)) + fixed.substr(point);
}

void AppendGroup(std::string& text, std::uint32_t value, const char* scale) {
  if (value == 0) return;
  if (!text.empty()) text += ' ';
  text += NumberWords(static_cast<int>(value));
  if (*scale) {
    text += ' ';
    text += scale;
  }
}

std::uint32_t DigitsValue(std::string_view digits) {
  std::uint32_t value = 0;
  for (char c : digits) value = value * 10 + static_cast<std::uint32_t>(c - '0');
  return value;
}

// Words for a whole number given as decimal digits without leading zeros. Above the millions
// the groups of nine digits are counted in billions, so "One Thousand Two Hundred Billion" reads
// correctly however large the amount.
std::string WholeWords(std::string_view digits) {
  std::string text;
  if (digits.size() > 9) {
    std::string_view high = digits.substr(0, digits.size() - 9);
    std::string highWords = WholeWords(high);
    if (!highWords.empty()) text = highWords + " Billion";
    digits = digits.substr(digits.size() - 9);
  }
  std::uint32_t below = DigitsValue(digits);
  AppendGroup(text, below / 1000000, "Million");
  AppendGroup(text, below % 1000000 / 1000, "Thousand");
  AppendGroup(text, below % 1000, "");
  return text;
}

}  // namespace

std::string FormatKES(double amount) {
  if (!std::isfinite(amount)) amount = 0;
  if (amount < -0.005) return "-KES " + Pattern(-amount);
  // A tiny negative rounds to zero; never show "-0.00".
  return "KES " + Pattern(amount < 0 ? 0.0 : amount);
}

std::string FormatOneDecimal(double value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  std::string digits = FixedDigits(std::fabs(value), 1);
  return (std::signbit(value) ? "-" : "") + digits;
}

std::string NumberWords(int n) {
  if (n < 1 || n > 999) return "";
  std::string text;
  if (n > 99) {
    text = std::string(kOnesWords[n / 100]) + " Hundred";
    n %= 100;
    if (n > 0) text += ' ';
  }
  if (n > 19) {
    text += kTensWords[n / 10];
    if (n % 10 > 0) text += std::string("-") + kOnesWords[n % 10];
  } else if (n > 0) {
    text += kOnesWords[n];
  }
  return text;
}

std::string AmountInWords(double amount) {
  double a = std::isfinite(amount) ? std::fabs(amount) : 0.0;
  double whole = std::trunc(a);
  // nearbyint rounds halves to even in the default rounding mode.
  int cents = static_cast<int>(std::nearbyint((a - whole) * 100.0));
  if (cents >= 100) {
    whole += 1;
    cents = 0;
  }
  std::string digits = FixedDigits(whole, 0);
  std::string words = WholeWords(digits);
  if (words.empty()) words = "Zero";
  if (cents < 1) return "Kenya Shillings " + words + " Only";
  return "Kenya Shillings " + words + " and " + std::to_string(cents) + "/100 Only";
}

std::string NormalizePhone(std::string_view phone) {
  std::string d;
  for (char c : phone)
    if (c >= '0' && c <= '9') d += c;
  if (d.size() == 10 && d[0] == '0') return "254" + d.substr(1);
  if (d.size() == 9 && (d[0] == '1' || d[0] == '7')) return "254" + d;
  return d;
}

}  // namespace kodiva
