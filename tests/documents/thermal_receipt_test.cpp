/*
 * Compares receipts for the 42-column roll with their complete expected text, so every space, rule
 * and line break counts. The fixture fills a profile and a rent-only receipt; a test changes the
 * fields it cares about, calls ThermalReceipt and compares the result with lines joined by Lines.
 * AmountLine and AccountStatusOf are also tested directly, for widths and balances that would be
 * clumsy to reach through a whole receipt.
 */
#include "documents/thermal_receipt.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/text.h"
#include "documents/account_status.h"
#include "documents/number_text.h"
#include "documents/sample_receipt.h"

namespace kodiva {
namespace {

// The last line gets its line break too, as the receipt ends with one.
std::string Lines(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\r\n";
  return out;
}

// Parentheses matter here: with braces the string would hold just two characters, the one with
// code 42 and the sign itself.
const std::string kEq(42, '=');
const std::string kDash(42, '-');

// The leading "::" is needed because kodiva has a testing namespace of its own, which a plain
// testing:: finds first, as in the constructor's call to SampleReceipt.
class ThermalReceiptTest : public ::testing::Test {
 protected:
  // gtest builds a new object for each test, so changes to the profile or receipt don't carry over
  // to the next one.
  ThermalReceiptTest() {
    profile.propertyName = "Baraka Court";
    profile.locationLine = "Kasarani, Nairobi";
    profile.phoneEmail = "0712 345 678";
    profile.paybillDetails = "Paybill 522533 Acc: House No";
    profile.receiptNote = "Thank you for paying on time.";
    profile.unitSingular = "House";
    // Printed after "Water & " as the label of the utility row.
    profile.serviceLabel = "Garbage";
    profile.sign3Title = "Caretaker";

    receipt = testing::SampleReceipt();
  }

  // The letterhead every receipt of this profile starts with.
  std::vector<std::string> Head() const {
    // The name is put in capitals, and centring pads only on the left: the 28 characters of the
    // paybill line get (42 - 28) / 2 = 7 spaces and none after. A test that changes the letterhead
    // fields can't use this list.
    return {kEq,
            "               BARAKA COURT",
            "            Kasarani, Nairobi",
            "               0712 345 678",
            "       Paybill 522533 Acc: House No",
            kEq};
  }

  TPropertySettings profile;
  TRentReceiptRecord receipt;
};

TEST_F(ThermalReceiptTest, RentOnlyByMpesa) {
  std::vector<std::string> expected = Head();
  for (const char* line : {
           "RENT RECEIPT NO  : RCT-20250305-0001",
           "Date & Time      : 2025-03-05 14:30:12",
           "House            : A1",
           "Tenant Name      : Jane Wanjiru",
           "Payment Method   : M-Pesa",
           "M-Pesa Code      : SC12AB34CD",
       })
    expected.push_back(line);
  // Utilities and deposit are zero and have no row, and without notes there is no "Note:" line.
  // The signature line is filled up with underscores to the width of the roll.
  expected.insert(expected.end(), {
                                      kDash,
                                      "  PAYMENT BREAKDOWN            AMOUNT KES ",
                                      kDash,
                                      "  Monthly Rent                   10,000.00",
                                      kDash,
                                      "  TOTAL RECEIVED (KES)           10,000.00",
                                      "  Balance (Cleared)                   0.00",
                                      kEq,
                                      "In Words: Kenya Shillings Ten Thousand",
                                      "  Only",
                                      kDash,
                                      "Thank you for paying on time.",
                                      kDash,
                                      "Caretaker: _______________________________",
                                  });
  EXPECT_EQ(ThermalReceipt(receipt, profile), Lines(expected));
}

TEST_F(ThermalReceiptTest, RentUtilityAndDepositInCashWithALongTenantNameAndArrears) {
  // 29 characters against 23 columns for the value, so the surname moves to a second line under
  // the value.
  receipt.tenant_name = "Margaret Wanjiku Njeri Otieno";
  receipt.payment_mode = "Cash";
  // Without a code the whole "M-Pesa Code" line goes, rather than staying as an empty label.
  receipt.mpesa_code = "";
  receipt.rent_paid_kes = 12500;
  receipt.utility_paid_kes = 1350.5;
  receipt.deposit_paid_kes = 12500;
  // 12,500 + 1,350.50 + 12,500, set by hand to agree with the parts above.
  receipt.total_paid_kes = 26350.5;
  receipt.balance_after_kes = 300;
  receipt.notes = "Paid at office";

  std::vector<std::string> expected = Head();
  // The words wrap at 42 columns: the first line has 36 characters and " Thousand" would make 45.
  // Continuations start two spaces in, and the cents are written as a fraction, 50/100.
  expected.insert(expected.end(), {
                                      "RENT RECEIPT NO  : RCT-20250305-0001",
                                      "Date & Time      : 2025-03-05 14:30:12",
                                      "House            : A1",
                                      "Tenant Name      : Margaret Wanjiku Njeri",
                                      "                   Otieno",
                                      "Payment Method   : Cash",
                                      kDash,
                                      "  PAYMENT BREAKDOWN            AMOUNT KES ",
                                      kDash,
                                      "  Monthly Rent                   12,500.00",
                                      "  Water & Garbage                 1,350.50",
                                      "  Security Deposit               12,500.00",
                                      kDash,
                                      "  TOTAL RECEIVED (KES)           26,350.50",
                                      "  Arrears Balance                   300.00",
                                      kEq,
                                      "In Words: Kenya Shillings Twenty-Six",
                                      "  Thousand Three Hundred Fifty and 50/100",
                                      "  Only",
                                      "Note: Paid at office",
                                      kDash,
                                      "Thank you for paying on time.",
                                      kDash,
                                      "Caretaker: _______________________________",
                                  });
  EXPECT_EQ(ThermalReceipt(receipt, profile), Lines(expected));
}

TEST_F(ThermalReceiptTest, AdvanceCreditWithMarkupPrintedAsTypedAndNoSignatureTitle) {
  // The receipt is plain text, so "&", "<" and quotes are printed without escaping. The name has
  // 19 characters and an odd margin of 23, halved downwards to 11 spaces.
  profile.propertyName = "Tom & Jerry <Flats>";
  // Empty letterhead fields leave no blank lines. An empty note brings its two dashed rules
  // together, and an empty signature title still leaves the colon and the line to sign on.
  profile.locationLine = "";
  profile.phoneEmail = "";
  profile.paybillDetails = "";
  profile.receiptNote = "";
  profile.sign3Title = "";
  receipt.tenant_name = "O\"Brien & Sons";
  receipt.rent_paid_kes = 11425;
  receipt.total_paid_kes = 11425;
  // A negative balance means money paid ahead: it changes the label and is printed without its
  // sign.
  receipt.balance_after_kes = -1425;

  const std::string expected = Lines({
      kEq,
      "           TOM & JERRY <FLATS>",
      kEq,
      "RENT RECEIPT NO  : RCT-20250305-0001",
      "Date & Time      : 2025-03-05 14:30:12",
      "House            : A1",
      "Tenant Name      : O\"Brien & Sons",
      "Payment Method   : M-Pesa",
      "M-Pesa Code      : SC12AB34CD",
      kDash,
      "  PAYMENT BREAKDOWN            AMOUNT KES ",
      kDash,
      "  Monthly Rent                   11,425.00",
      kDash,
      "  TOTAL RECEIVED (KES)           11,425.00",
      "  Advance Credit                  1,425.00",
      kEq,
      "In Words: Kenya Shillings Eleven Thousand",
      "  Four Hundred Twenty-Five Only",
      kDash,
      kDash,
      ": ________________________________________",
  });
  EXPECT_EQ(ThermalReceipt(receipt, profile), expected);
}

TEST(AmountLineTest, AmountsWiderThanTheRollContinueFlushRightOnTheNextLine) {
  // Even the smallest of these is too wide: 1e30 has 31 digits, 10 commas and 3 characters of
  // decimals, 44 in all. The last one adds a minus sign.
  for (double amount : {1e30, 1e38, 1e308, -1e308}) {
    const std::string text = AmountLine("TOTAL RECEIVED (KES)", amount);
    const std::string figure = AmountText(amount);
    std::string joined;
    std::size_t start = 0;
    // Steps from one line break to the next. After the last one start stands just behind it, which
    // the check after the loop relies on.
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
      std::string line = text.substr(start, end - start);
      // The label has the first line to itself and loses its usual two-space indent.
      if (start == 0) {
        EXPECT_EQ(line, "TOTAL RECEIVED (KES)");
        continue;
      }
      EXPECT_EQ(line.size(), 42u) << line;  // flush right
      // Trimming takes off the padding on the left, so the pieces can be joined into the figure
      // again.
      joined += Trim(line);
    }
    // Nothing may follow the final line break.
    EXPECT_EQ(start, text.size());
    EXPECT_EQ(joined, figure) << amount;  // nothing of the figure is lost
  }
}

TEST(AmountLineTest, LongLabelsWrapAndTheAmountStillEndsInColumn42) {
  struct Case {
    std::string label;
    double amount;
    std::string expected;
  };
  // Labels are trimmed and then indented by two spaces if they fit on one line with the amount. In
  // the last case 35 characters and the 8 of "1,500.00" make 43, one more than the roll holds.
  const Case cases[] = {
      {"  Monthly Rent  ", 10000, "  Monthly Rent                   10,000.00\r\n"},
      {"Late fee", 0.5, "  Late fee                            0.50\r\n"},
      // Wrapped: the first line starts at the margin, continuations four spaces in.
      {"Water & Garbage Collection And Security Lighting Fee", 1500,
       "Water & Garbage Collection And Security\r\n"
       "    Lighting Fee                  1,500.00\r\n"},
      // 35 characters leave no room for the amount: it gets a line of its own.
      {"Water & Refuse Collection Surcharge", 1500,
       "Water & Refuse Collection Surcharge\r\n"
       "                                  1,500.00\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(AmountLine(c.label, c.amount), c.expected) << c.label;
}

TEST(AccountStatusTest, BalanceAfterDecidesLabelTextAndColour) {
  struct Case {
    // Positive means the tenant owes, negative that they have paid ahead.
    double balance;
    std::string label;
    double shown;
    std::string text, color;
  };
  // Less than a cent either way counts as cleared, while a full cent is already arrears. The rent
  // roll report draws its line elsewhere and keeps 0.01 green.
  const Case cases[] = {
      {0.005, "Balance (Cleared)", 0.0, "Account Cleared (KES 0.00 Arrears)", "#059669"},
      {-0.009, "Balance (Cleared)", 0.0, "Account Cleared (KES 0.00 Arrears)", "#059669"},
      {-1425, "Advance Credit", 1425, "Advance Rent Credit: KES 1,425.00", "#059669"},
      {300, "Arrears Balance", 300, "Arrears Balance Due: KES 300.00", "#b91c1c"},
      {0.01, "Arrears Balance", 0.01, "Arrears Balance Due: KES 0.01", "#b91c1c"},
  };
  for (const Case& c : cases) {
    TAccountStatus status = AccountStatusOf(c.balance);
    EXPECT_EQ(status.thermalLabel, c.label) << c.balance;
    // For -0.009 this must be zero: rounding the balance to cents would give -0.01 under a label
    // that says cleared.
    EXPECT_DOUBLE_EQ(status.thermalAmount, c.shown) << c.balance;
    EXPECT_EQ(status.htmlText, c.text) << c.balance;
    EXPECT_EQ(status.htmlColor, c.color) << c.balance;
  }
}

}  // namespace
}  // namespace kodiva
