/*
 * Checks that numbers in documents come out the same whatever the process locale is, and that a
 * value rounding to zero loses its minus sign.
 */
#include <gtest/gtest.h>

#include <string>

#include "documents/html_blocks.h"
#include "documents/number_text.h"
#include "support/comma_decimal_locale.h"

namespace kodiva {
namespace {

TEST(NumberLocaleTest, DocumentNumbersKeepAPointUnderACommaDecimalLocale) {
  // The locale object must stay in scope while the texts are built. Without such a locale on the
  // machine the checks would prove nothing, hence the skip.
  testing::CommaDecimalLocale locale;
  if (!locale.Active()) GTEST_SKIP() << "no comma-decimal locale available";
  TPropertySettings profile;
  profile.propertyName = "Baraka";
  std::string stamp = StampSvg(profile, "2025-03-05");
  EXPECT_NE(stamp.find("rotate(61.60 75 75)"), std::string::npos);
  EXPECT_NE(stamp.find("rotate(-10.80 75 75)"), std::string::npos);
  EXPECT_EQ(stamp.find("61,60"), std::string::npos);
  EXPECT_EQ(FixedDecimals(12500, 2), "12500.00");   // the receipts register
  EXPECT_EQ(FixedDecimals(14.56, 1), "14.6");       // meter readings
  EXPECT_EQ(AmountText(1234567.891), "1,234,567.89");
}

// Rounding -0.001 to two decimals would give "-0.00". The larger negatives show that a real minus
// sign is kept.
TEST(NumberLocaleTest, FixedDecimalsNeverShowsMinusZero) {
  EXPECT_EQ(FixedDecimals(-0.001, 2), "0.00");
  EXPECT_EQ(FixedDecimals(-0.0, 1), "0.0");
  EXPECT_EQ(FixedDecimals(-1425.75, 2), "-1425.75");
  EXPECT_EQ(AmountText(-0.004), "0.00");
  EXPECT_EQ(AmountText(-300), "-300.00");
}

}  // namespace
}  // namespace kodiva
