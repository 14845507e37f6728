/*
 * Checks the plain functions that turn amounts into printed text and clean up typed unit codes and
 * phone numbers. They are called here without a database or fixture, so each test is a table of
 * inputs with the exact string expected, and a failing row prints its input. Bad input is covered
 * alongside good, because these functions answer it with a harmless string instead of raising an
 * error.
 */
#include "ledger/money.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ledger/codes.h"

namespace kodiva {
namespace {

struct AmountCase {
  double amount;
  const char* expected;
};

// Rounding comes before the sign is chosen: -0.004 rounds to zero cents, so it prints without a
// minus. A real negative carries the minus in front of the currency, not the digits.
TEST(MoneyTest, FormatKesGroupsThousandsAndRoundsToCents) {
  const AmountCase cases[] = {
      {0, "KES 0.00"},
      {1234567.891, "KES 1,234,567.89"},
      {-1500, "-KES 1,500.00"},
      {-0.004, "KES 0.00"},
      {999.995, "KES 1,000.00"},  // 999.995 is stored just above the half
      {100, "KES 100.00"},
      {1000, "KES 1,000.00"},
      {10575, "KES 10,575.00"},
      {-1425.5, "-KES 1,425.50"},
      {123456789012.0, "KES 123,456,789,012.00"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatKES(c.amount), c.expected) << c.amount;
}

TEST(MoneyTest, FormatKesStaysTotalOnNonNumbers) {
  EXPECT_EQ(FormatKES(std::nan("")), "KES 0.00");
  // 1e300 has 301 digits, so its first group is a single 1. Only the start is compared, since a
  // double holds about 17 exact digits.
  EXPECT_EQ(FormatKES(1e300).substr(0, 8), "KES 1,00");
}

// The words drop the sign and do not pad cents, so 0.05 reads 5/100. Rounding carries into the
// shillings: 99.999 becomes One Hundred, never 100/100. Billion is the largest scale, hence One
// Thousand Two Hundred Billion.
TEST(MoneyTest, AmountInWordsWritesShillingsAndCents) {
  const AmountCase cases[] = {
      {0, "Kenya Shillings Zero Only"},
      {0.5, "Kenya Shillings Zero and 50/100 Only"},
      {0.05, "Kenya Shillings Zero and 5/100 Only"},
      {21, "Kenya Shillings Twenty-One Only"},
      {115, "Kenya Shillings One Hundred Fifteen Only"},
      {2005, "Kenya Shillings Two Thousand Five Only"},
      {1000000, "Kenya Shillings One Million Only"},
      {1234567.89,
       "Kenya Shillings One Million Two Hundred Thirty-Four Thousand Five Hundred Sixty-Seven and 89/100 Only"},
      {99.999, "Kenya Shillings One Hundred Only"},
      {1499.99999, "Kenya Shillings One Thousand Five Hundred Only"},
      {-250, "Kenya Shillings Two Hundred Fifty Only"},
      {10575, "Kenya Shillings Ten Thousand Five Hundred Seventy-Five Only"},
      {999999999.99, "Kenya Shillings Nine Hundred Ninety-Nine Million Nine Hundred Ninety-Nine Thousand Nine "
                     "Hundred Ninety-Nine and 99/100 Only"},
      {1000000000, "Kenya Shillings One Billion Only"},
      {2000000005, "Kenya Shillings Two Billion Five Only"},
      {1200000000000.0, "Kenya Shillings One Thousand Two Hundred Billion Only"},
      {999999999.999, "Kenya Shillings One Billion Only"},
  };
  for (const auto& c : cases) EXPECT_EQ(AmountInWords(c.amount), c.expected) << c.amount;
  EXPECT_EQ(AmountInWords(std::nan("")), "Kenya Shillings Zero Only");
}

TEST(MoneyTest, NumberWordsCoversItsRange) {
  EXPECT_EQ(NumberWords(1), "One");
  EXPECT_EQ(NumberWords(19), "Nineteen");
  EXPECT_EQ(NumberWords(20), "Twenty");
  EXPECT_EQ(NumberWords(100), "One Hundred");
  EXPECT_EQ(NumberWords(909), "Nine Hundred Nine");
  EXPECT_EQ(NumberWords(999), "Nine Hundred Ninety-Nine");
  // Zero and anything above 999 give an empty string, so a caller must supply its own word for
  // zero.
  EXPECT_EQ(NumberWords(0), "");
  EXPECT_EQ(NumberWords(1000), "");
}

struct TextCase {
  const char* input;
  const char* expected;
};

// A prefix goes only when a space and more text follow it: HSEA1 and a lone UNIT stay, and HOUSE
// HSE 3 loses just the first word.
TEST(MoneyTest, NormalizeUnitCodeRemovesOnePrefixAndAllSpaces) {
  const TextCase cases[] = {
      {"  hse a 12  ", "A12"}, {"House B-4", "B-4"},  {"unit 7", "7"},   {"HSEA1", "HSEA1"},
      {"HOUSE HSE 3", "HSE3"}, {"   ", ""},          {"\thse\t", "HSE"}, {"shop-1", "SHOP-1"},
      {"Hse  A1", "A1"},       {"UNIT ", "UNIT"},
  };
  for (const auto& c : cases) EXPECT_EQ(NormalizeUnitCode(c.input), c.expected) << '"' << c.input << '"';
}

// Nine digits starting with 7 gain 254, and a leading 0 on ten digits is replaced by it. Other
// lengths or starts come back as bare digits.
TEST(MoneyTest, NormalizePhoneAddsTheCountryCode) {
  const TextCase cases[] = {
      {"0712 345 678", "254712345678"}, {"+254 712 345 678", "254712345678"}, {"712345678", "254712345678"},
      {"0110 000 000", "254110000000"}, {"12345", "12345"},                   {"no digits here", ""},
      {"812345678", "812345678"},       {"07123456789", "07123456789"},
  };
  for (const auto& c : cases) EXPECT_EQ(NormalizePhone(c.input), c.expected) << c.input;
}

}  // namespace
}  // namespace kodiva
