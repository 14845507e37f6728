/*
 * Checks the HTML of the official rent receipt as text. The fixture holds a property profile and a
 * sample receipt; a test changes some of their fields and then calls Html, which renders both
 * afresh. Most checks look for exact markup, so a change of styling in the receipt has to be
 * repeated here. AllocationRows reads the payment table back into plain values for the tests that
 * care about its content.
 */
#include "documents/official_receipt.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "documents/html_blocks.h"
#include "documents/html_check.h"
#include "documents/sample_receipt.h"
#include "ledger/money.h"

namespace kodiva {
namespace {

using testing::CountOf;
using testing::FirstOutOfOrder;
using testing::TagBalanceFault;

// googletest builds a new fixture for each test, so changes to profile and receipt do not reach
// the next one. Within a test they last, which matters in the loops over cases.
class OfficialReceiptTest : public ::testing::Test {
 protected:
  OfficialReceiptTest() {
    profile.propertyName = "Baraka Court";
    profile.tagline = "Homes that feel like home";
    profile.locationLine = "Kasarani, Nairobi";
    profile.phoneEmail = "0712 345 678";
    profile.paybillDetails = "Paybill 522533";
    profile.receiptNote = "Thank you for paying on time.";
    profile.unitSingular = "House";
    profile.serviceLabel = "Garbage";
    profile.sign3Title = "Caretaker";

    // Tests rely on details of this sample, such as 10,000 in rent, an M-Pesa code and no notes.
    receipt = testing::SampleReceipt();
  }

  // Renders anew on each call, so a string taken earlier does not follow later changes to the
  // fields.
  std::string Html() const { return OfficialReceiptHtml(receipt, profile); }

  TPropertySettings profile;
  TRentReceiptRecord receipt;
};

// (number, label, amount) of each allocation row, in order.
std::vector<std::tuple<std::string, std::string, std::string>> AllocationRows(const std::string& html) {
  // Cutting out the body keeps the header and total rows from being read as allocations. If the
  // page had no <tbody>, begin would be npos and substr would throw, so a receipt without payments
  // passes only when the empty table body is still there.
  std::size_t begin = html.find("<tbody>"), end = html.find("</tbody>");
  std::string body = html.substr(begin, end - begin);
  // Matches rows of exactly three cells holding plain text. A row with a tag inside a cell, or
  // with another number of cells, is passed over and shows up as missing in the comparison.
  static const std::regex row(R"(<tr><td[^>]*>([^<]*)</td><td[^>]*>([^<]*)</td><td[^>]*>([^<]*)</td></tr>)");
  std::vector<std::tuple<std::string, std::string, std::string>> rows;
  for (auto it = std::sregex_iterator(body.begin(), body.end(), row); it != std::sregex_iterator(); ++it)
    rows.emplace_back((*it)[1], (*it)[2], (*it)[3]);
  return rows;
}

TEST_F(OfficialReceiptTest, ElementsComeInTheDocumentOrderAndAllClose) {
  // The sample has no notes, and the reference line appears only when there are some, so one is
  // set to bring it into the order check.
  receipt.notes = "March rent";
  std::string html = Html();
  EXPECT_EQ(TagBalanceFault(html), "");
  // The start and end are compared exactly, which also rules out any text before or after the
  // receipt's outer element.
  EXPECT_TRUE(html.starts_with("<div class=\"jr-paper\" style=\"background:#ffffff;color:#0f172a;padding:30px 34px;"));
  EXPECT_TRUE(html.ends_with("<div style=\"font-size:10px;color:#64748b\">Authorized Signatory</div></div></div></div>"));
  EXPECT_EQ(html.find('\n'), std::string::npos);
  // A failure reports the zero-based index of the first piece that is missing or too early; 0
  // would be the double border. The time is listed as "2025-03-05 14:30", without its seconds,
  // while the stamp is built from the full "2025-03-05 14:30:12". Logo, barcode and stamp are made
  // by calling the same functions, so this test checks their place and not their drawing.
  EXPECT_EQ(FirstOutOfOrder(html, {"border-bottom:3px double #1d4ed8", LogoHtml(profile, 64), ">Baraka Court</div>",
                                   ">Homes that feel like home</div>",
                                   ">Kasarani, Nairobi &nbsp;&middot;&nbsp; 0712 345 678</div>", ">Paybill 522533</div>",
                                   ">OFFICIAL RENT RECEIPT</div>", ">RCT-20250305-0001</div>", ">2025-03-05 14:30</div>",
                                   ">Received From Tenant</div>", ">Jane Wanjiru</div>",
                                   "<b>House:</b> <span style=\"font-weight:800;color:#1d4ed8\">A1</span>",
                                   ">Payment &amp; Account Status</div>", "class=\"jr-table-wrap\"",
                                   "<tr style=\"background:#1d4ed8;color:#ffffff\">", ">Payment Allocation</th>",
                                   "<tbody>", "TOTAL AMOUNT RECEIVED</td>", ">KES 10,000.00</td></tr></tfoot>",
                                   "<b>Amount in Words:</b> <i>Kenya Shillings Ten Thousand Only</i>",
                                   "<b>Reference / Note:</b> March rent</div>", BarcodeSvg("RCT-20250305-0001"),
                                   ">Thank you for paying on time.</div>", StampSvg(profile, "2025-03-05 14:30:12"),
                                   ">Caretaker</div>"}),
            -1);
}

TEST_F(OfficialReceiptTest, AllocationRowsAreNumberedOverThePartsPresent) {
  struct Case {
    double rent, utility, deposit;
    std::vector<std::tuple<std::string, std::string, std::string>> rows;
  };
  // Numbers follow the rows shown, not the kinds of payment: with rent and deposit but no utility
  // the deposit is number 2, not 3. The utility label is built from the profile's service label,
  // "Garbage", with the ampersand escaped.
  const std::vector<Case> cases = {
      {10000, 0, 0, {{"1", "Monthly Rent Payment", "10,000.00"}}},
      {12500, 0, 25000, {{"1", "Monthly Rent Payment", "12,500.00"}, {"2", "Refundable Security Deposit", "25,000.00"}}},
      {0, 1350.5, 0, {{"1", "Water &amp; Garbage", "1,350.50"}}},
      {1, 2, 3,
       {{"1", "Monthly Rent Payment", "1.00"}, {"2", "Water &amp; Garbage", "2.00"},
        {"3", "Refundable Security Deposit", "3.00"}}},
      {0, 0, 0, {}},
  };
  for (const Case& c : cases) {
    // All three amounts are set in every round, because the receipt still carries those of the
    // case before.
    receipt.rent_paid_kes = c.rent;
    receipt.utility_paid_kes = c.utility;
    receipt.deposit_paid_kes = c.deposit;
    EXPECT_EQ(AllocationRows(Html()), c.rows) << c.rent << "/" << c.utility << "/" << c.deposit;
  }
}

TEST_F(OfficialReceiptTest, AllocationRowSkipsNonPositiveAmountsAndKeepsCounting) {
  // The counter moves only when a row is written, so after -5 and 0 the third call still gets
  // number 1. That call also shows the label being escaped and the amount rounded from 1234567.891
  // to 1,234,567.89.
  TAllocationRows table;
  AllocationRow(table, "A", -5);
  AllocationRow(table, "B", 0);
  AllocationRow(table, "C <i>", 1234567.891);
  EXPECT_EQ(table.counter, 1);
  EXPECT_EQ(table.rows,
            "<tr><td style=\"padding:8px 10px;border:1px solid #cbd5e1;width:38px;text-align:center;color:#64748b\">1"
            "</td><td style=\"padding:8px 10px;border:1px solid #cbd5e1;font-weight:700;color:#0f172a\">C &lt;i&gt;"
            "</td><td style=\"padding:8px 10px;border:1px solid #cbd5e1;text-align:right;font-family:monospace;"
            "font-size:13.5px;font-weight:700;color:#0f172a;white-space:nowrap\">1,234,567.89</td></tr>");
}

TEST_F(OfficialReceiptTest, MpesaCodeAppearsOnlyWhenThereIsOne) {
  // The dash belongs to the code: it appears between payment mode and code, and must go when the
  // code does.
  EXPECT_NE(Html().find("<div style=\"color:#0f172a;font-weight:700;margin-top:2px\">M-Pesa &mdash; "
                        "<span style=\"font-family:monospace\">SC12AB34CD</span></div>"),
            std::string::npos);
  receipt.payment_mode = "Cash";
  receipt.mpesa_code = "";
  std::string cash = Html();
  EXPECT_NE(cash.find("<div style=\"color:#0f172a;font-weight:700;margin-top:2px\">Cash</div>"), std::string::npos);
  // This searches the whole receipt, so it holds only as long as no other part of it uses a dash.
  EXPECT_EQ(cash.find("&mdash;"), std::string::npos);
  EXPECT_EQ(cash.find("Reference / Note:"), std::string::npos);
}

TEST_F(OfficialReceiptTest, AccountStatusLineFollowsTheBalanceAfterPayment) {
  // Each case stands for one branch. Half a cent counts as cleared and is shown as 0.00, a
  // negative balance becomes a credit printed without its sign, and a positive one is arrears.
  const std::vector<std::pair<double, std::string>> cases = {
      {0.005, "<div style=\"margin-top:4px;font-weight:800;color:#059669\">Account Cleared (KES 0.00 Arrears)</div>"},
      {-1425, "<div style=\"margin-top:4px;font-weight:800;color:#059669\">Advance Rent Credit: KES 1,425.00</div>"},
      {300, "<div style=\"margin-top:4px;font-weight:800;color:#b91c1c\">Arrears Balance Due: KES 300.00</div>"},
  };
  for (const auto& [balance, line] : cases) {
    receipt.balance_after_kes = balance;
    EXPECT_NE(Html().find(line), std::string::npos) << balance;
  }
}

TEST_F(OfficialReceiptTest, EveryProfileAndReceiptTextIsEscaped) {
  // Holds the four characters that could break out of text or of a double-quoted attribute.
  const std::string hostile = "<script>\"&x";
  const std::string escaped = "&lt;script&gt;&quot;&amp;x";
  // The pointers lead into the fixture's own profile and receipt, so writing through them changes
  // what Html renders. A new text field on the receipt is covered once it is added here.
  std::vector<std::pair<std::string, std::string*>> fields = {
      {"propertyName", &profile.propertyName}, {"tagline", &profile.tagline},
      {"locationLine", &profile.locationLine}, {"phoneEmail", &profile.phoneEmail},
      {"paybillDetails", &profile.paybillDetails}, {"receiptNote", &profile.receiptNote},
      {"brandColor", &profile.brandColor},     {"unitSingular", &profile.unitSingular},
      {"serviceLabel", &profile.serviceLabel}, {"sign3Title", &profile.sign3Title},
      {"logoDataURI", &profile.logoDataURI},   {"receipt_no", &receipt.receipt_no},
      {"unit_code", &receipt.unit_code},       {"tenant_name", &receipt.tenant_name},
      {"payment_mode", &receipt.payment_mode}, {"mpesa_code", &receipt.mpesa_code},
      {"notes", &receipt.notes},               {"created_at", &receipt.created_at},
  };
  receipt.utility_paid_kes = 500;  // so the service label is shown
  // Each value starts with its field's name, so a match proves that this very field was shown. The
  // time goes without it: the receipt shows 16 characters of a time, which hold the 11 of the
  // hostile text but not the 21 with the name in front.
  for (auto& [name, field] : fields) *field = (name == "created_at" ? "" : name) + hostile;
  std::string html = Html();
  EXPECT_EQ(html.find("<script"), std::string::npos);
  // Catches a field where the angle brackets are escaped but the quote and ampersand are not, as
  // could happen inside an attribute.
  EXPECT_EQ(html.find("\"&x"), std::string::npos);
  EXPECT_EQ(TagBalanceFault(html), "");
  for (const auto& [name, field] : fields) {
    if (name == "propertyName") continue;  // also drawn letter by letter on the stamp; checked below
    std::string expected = name == "created_at" ? escaped : name + escaped;  // short enough to show whole
    // The label is printed behind a fixed "Water &amp; ", so the search includes it and pins the
    // allocation row.
    if (name == "serviceLabel") expected = "Water &amp; " + name + escaped;
    EXPECT_NE(html.find(expected), std::string::npos) << name;
  }
  EXPECT_NE(html.find(">propertyName" + escaped + "</div>"), std::string::npos);
}

}  // namespace
}  // namespace kodiva
