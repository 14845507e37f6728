#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "documents/html_blocks.h"
#include "documents/number_text.h"
#include "support/temp_dir.h"

namespace kodiva {
namespace {

// Switches the process to a locale whose decimal separator is a comma, building one with
// localedef when the machine has none installed; restores everything at scope end.
class CommaDecimalLocale {
 public:
  CommaDecimalLocale() {
    const char* current = std::setlocale(LC_ALL, nullptr);
    saved_ = current ? current : "C";
    if (const char* path = std::getenv("LOCPATH")) savedLocPath_ = path;
    active_ = TrySwitch();
    if (!active_) {
      std::string command = "localedef -i de_DE -f UTF-8 '" + (folder_ / "de_DE.UTF-8") + "' >/dev/null 2>&1";
      if (std::system(command.c_str()) != -1) {
        setenv("LOCPATH", folder_.Path().c_str(), 1);
        active_ = TrySwitch();
      }
    }
  }
  ~CommaDecimalLocale() {
    std::setlocale(LC_ALL, saved_.c_str());
    if (savedLocPath_) setenv("LOCPATH", savedLocPath_->c_str(), 1);
    else unsetenv("LOCPATH");
  }
  bool Active() const { return active_; }

 private:
  bool TrySwitch() {
    for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8", "sw_KE.UTF-8"}) {
      if (!std::setlocale(LC_ALL, name)) continue;
      char probe[16];
      std::snprintf(probe, sizeof probe, "%.1f", 1.5);
      if (std::string(probe) == "1,5") return true;
    }
    std::setlocale(LC_ALL, saved_.c_str());
    return false;
  }

  testing::TempDir folder_;
  std::string saved_;
  std::optional<std::string> savedLocPath_;
  bool active_ = false;
};

TEST(NumberLocaleTest, DocumentNumbersKeepAPointUnderACommaDecimalLocale) {
  CommaDecimalLocale locale;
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

TEST(NumberLocaleTest, FixedDecimalsNeverShowsMinusZero) {
  EXPECT_EQ(FixedDecimals(-0.001, 2), "0.00");
  EXPECT_EQ(FixedDecimals(-0.0, 1), "0.0");
  EXPECT_EQ(FixedDecimals(-1425.75, 2), "-1425.75");
  EXPECT_EQ(AmountText(-0.004), "0.00");
  EXPECT_EQ(AmountText(-300), "-300.00");
}

}  // namespace
}  // namespace kodiva
