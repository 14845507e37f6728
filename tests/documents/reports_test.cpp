/*
 * Renders reports through the fixture's formatter and checks the resulting HTML as plain text. A
 * test puts rows in the ledger, through the fixture's helpers or direct SQL, and only then calls
 * BuildReportHtml with a report kind and a unit id. Single fragments are looked up with find,
 * while FirstOutOfOrder checks a whole sequence and gives -1 when every fragment follows the one
 * before. TagBalanceFault gives an empty string when the tags nest properly. The expected date,
 * letterhead and stamp come from the fixture, so changing its clock or profile breaks many of the
 * literals below.
 */
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "documents/html_check.h"
#include "documents/report_fixture.h"

namespace kodiva {
namespace {

using testing::CountOf;
using testing::FirstOutOfOrder;
using testing::ReportFixture;
using testing::TagBalanceFault;

// Serves both as a marker that a totals row exists and as the point from which its cells are
// searched, so amounts in the body rows above can't satisfy a check on the totals. It has to match
// the formatter's markup byte for byte.
const std::string kTotalsRow = "<tr style=\"background:#f1f5f9;font-weight:900\">";

// The text goes in as it stands, so callers pass it already escaped ("water &amp; rent"). The
// column count must equal the width of the table under test, 6 for expenses and 7 for the others,
// or the lookup fails.
std::string EmptyRow(int columns, const std::string& text) {
  return "<tr><td colspan=\"" + std::to_string(columns) +
         "\" style=\"padding:16px;border:1px solid #cbd5e1;text-align:center;font-style:italic;color:#64748b\">" +
         text + "</td></tr>";
}

// The cell text of each row of the body, for rows whose first cell matches.
std::vector<std::string> RowCells(const std::string& html, const std::string& firstCell) {
  // The needle runs from the row's opening tag to the end of its first cell, so firstCell must
  // hold the complete cell content with its markup, such as "<b>A1</b>".
  std::size_t start = html.find("<tr><td style=\"padding:7px;border:1px solid #cbd5e1\">" + firstCell + "</td>");
  if (start == std::string::npos) return {};
  // The cut stops just before "</tr>", which keeps the last cell's closing tag for the pattern
  // below. Without a "</tr>" the length becomes huge and substr stops at the end of the text.
  std::string row = html.substr(start, html.find("</tr>", start) - start);
  // The lazy group ends a cell at the first "</td>"; a greedy one would swallow the whole row as
  // one cell. The dot doesn't match a line break, so a cell spread over several lines would be
  // left out.
  static const std::regex cell(R"(<td[^>]*>(.*?)</td>)");
  std::vector<std::string> cells;
  // Group 0 is the whole match with its opening tag, not just the inner text, which lets callers
  // check a cell's colour together with its amount.
  for (auto it = std::sregex_iterator(row.begin(), row.end(), cell); it != std::sregex_iterator(); ++it)
    cells.push_back((*it)[0]);
  return cells;
}

using ReportsTest = ReportFixture;

TEST_F(ReportsTest, EachKindHasItsTitleAndDocumentNumber) {
  struct Case {
    std::string kind;
    // Compared with a bare "&", because the fixed words of a title are printed unescaped, unlike
    // names taken from the profile.
    std::string title;
    // Four kinds join a prefix to the report date. The unit statement joins the id, padded to four
    // digits, to the year, so id 7 gives TNT-0007-2025.
    std::string documentNo;
  };
  const Case cases[] = {
      {"rentroll", "HOUSES RENT ROLL, DEPOSITS & ARREARS SCHEDULE", "RRL-20250305"},
      {"water", "MONTHLY WATER METER READINGS & UTILITY BILLING SCHEDULE", "WTR-20250305"},
      {"unit", "INDIVIDUAL TENANT RENT, WATER & ARREARS STATEMENT", "TNT-0007-2025"},
      {"expenses", "ZIDI EXPENSES, REPAIRS & MOVE-OUT DEPOSIT SETTLEMENTS", "EXP-20250305"},
      {"summary", "LANDLORD MONTHLY RENT, ARREARS & KRA 7.5% MRI SUMMARY", "MRI-20250305"},
  };
  for (const Case& c : cases) {
    // The ledger holds no units here, so the statement has to come out complete, signatures and
    // stamp included, even for an id that matches nothing.
    std::string html = formatter.BuildReportHtml(c.kind, 7);
    EXPECT_EQ(TagBalanceFault(html), "") << c.kind;
    EXPECT_TRUE(html.starts_with("<div class=\"jr-paper\"")) << c.kind;
    // Letterhead, document box, title bar, body, the three signatures and the stamp, in that order.
    EXPECT_EQ(FirstOutOfOrder(html, {">Baraka Court</div>", "Landlord KRA PIN: ", ">DOCUMENT NO</div>",
                                     ">" + c.documentNo + "</div>", ">05 Mar 2025 14:30</div>",
                                     "border-left:5px solid #1d4ed8", ">" + c.title + "</div>", "class=\"jr-table-wrap\"",
                                     "Prepared By &middot; Date: ________", "Verified By &middot; Date: ________",
                                     "Approved By &middot; Date: ________", "rotate(61.60 75 75)\">M</text>",
                                     "rotate(-61.60 75 75)\">5</text>"}),
              -1)
        << c.kind;
  }
}

// Kinds are matched exactly: a different case ("RentRoll") or a plural ("units") counts as unknown
// and falls back to the summary.
TEST_F(ReportsTest, UnknownOrEmptyKindGivesTheMriSummary) {
  std::string summary = formatter.BuildReportHtml("summary", 0);
  EXPECT_NE(summary.find("1. Rental Collections &amp; KRA 7.5% Monthly Rental Income (MRI) Schedule"),
            std::string::npos);
  // Id 3 here against id 0 above shows that the summary doesn't depend on the id. Comparing whole
  // documents also needs the report time to stand still between calls.
  for (const char* kind : {"", "bogus", "RentRoll", "units"}) EXPECT_EQ(formatter.BuildReportHtml(kind, 3), summary) << kind;
}

TEST_F(ReportsTest, EmptyLedgerShowsEachTablesEmptyRow) {
  std::string rentRoll = formatter.BuildReportHtml("rentroll", 0);
  EXPECT_NE(rentRoll.find(EmptyRow(7, "No units registered yet.")), std::string::npos);
  // The totals row stays even with no units. Its label spans three of the seven columns; rent,
  // meter, deposit and balance take the other four.
  EXPECT_NE(rentRoll.find(kTotalsRow + "<td colspan=\"3\" style=\"padding:7px;border:1px solid #94a3b8\">"
                                       "TOTALS (0 Occupied / 0 Total)</td>"),
            std::string::npos);

  std::string water = formatter.BuildReportHtml("water", 0);
  EXPECT_NE(water.find("<b>Configured Water Tariff:</b> KES 150.00 per m&sup3; unit</div>"), std::string::npos);
  EXPECT_NE(water.find(EmptyRow(7, "No monthly water &amp; rent bills posted yet.")), std::string::npos);
  EXPECT_EQ(water.find(kTotalsRow), std::string::npos);

  std::string statement = formatter.BuildReportHtml("unit", 4);
  // Two kinds of dash are expected: the separator is the entity &mdash;, while the one standing in
  // for the missing house code is the character itself.
  EXPECT_NE(statement.find("No Unit Selected &mdash; House \u2014</div>"), std::string::npos);
  EXPECT_NE(statement.find(EmptyRow(7, "No rent receipts recorded for this unit yet.")), std::string::npos);
  EXPECT_NE(statement.find(">TOTAL PAYMENTS RECEIVED</td>"), std::string::npos);

  std::string expenses = formatter.BuildReportHtml("expenses", 0);
  // One ordered list ties each empty row to its own section: the six-column one must come before
  // heading B and the seven-column one after it.
  EXPECT_EQ(FirstOutOfOrder(expenses, {">TOTAL COLLECTED<", ">TOTAL ZIDI EXPENSES<", ">NET LANDLORD INCOME<",
                                       "A. Zidi Repairs &amp; Operating Expenses",
                                       EmptyRow(6, "No plot expenses recorded yet."),
                                       "B. Move-Out Security Deposit Settlements",
                                       "<tr style=\"background:#334155;color:#ffffff\">",
                                       EmptyRow(7, "No move-out deposit settlements recorded yet.")}),
            -1);
}

TEST_F(ReportsTest, RentRollListsUnitsWithTotalsAndColoursBalancesAboveOneCentRed) {
  // Units go in as B2, A1, C3, so the order by code can't be mistaken for insertion order. The
  // balances 0.02 and 0.01 sit on either side of the red limit.
  AddUnit("B2", true, "Peter Otieno", 9000, 9000, 0.02);
  AddUnit("A1", true, "Jane Wanjiru", 12000, 12000, 0.01, "254700111222");
  // A vacant unit that still carries a tenant name and a credit, to show that the name is hidden
  // while the balance is printed.
  AddUnit("C3", false, "Old Tenant", 8000, 0, -300);
  std::string html = formatter.BuildReportHtml("rentroll", 0);
  EXPECT_EQ(TagBalanceFault(html), "");
  EXPECT_EQ(FirstOutOfOrder(html, {"<b>A1</b>", "<b>B2</b>", "<b>C3</b>"}), -1);  // by unit code

  std::vector<std::string> a1 = RowCells(html, "<b>A1</b>");
  ASSERT_EQ(a1.size(), 7u);
  EXPECT_NE(a1[2].find("<b>Jane Wanjiru</b>"), std::string::npos);
  EXPECT_NE(a1[2].find("+254700111222"), std::string::npos);
  EXPECT_NE(a1[3].find(">12,000.00</td>"), std::string::npos);
  EXPECT_NE(a1[4].find(">12.3</td>"), std::string::npos);  // the meter reading 12.34 with one decimal
  // Exactly one cent still counts as settled and stays green; 0.02 is the first whole-cent amount
  // shown in red.
  EXPECT_NE(a1[6].find("color:#059669\">0.01</td>"), std::string::npos);
  EXPECT_NE(RowCells(html, "<b>B2</b>")[6].find("color:#b91c1c\">0.02</td>"), std::string::npos);

  std::vector<std::string> c3 = RowCells(html, "<b>C3</b>");
  ASSERT_EQ(c3.size(), 7u);
  EXPECT_NE(c3[2].find("<span style=\"color:#94a3b8;font-style:italic\">VACANT</span>"), std::string::npos);
  // Searched in the whole document, so the former tenant's name may not turn up outside the row
  // either.
  EXPECT_EQ(html.find("Old Tenant"), std::string::npos);
  EXPECT_NE(c3[6].find("color:#059669\">-300.00</td>"), std::string::npos);

  std::size_t totals = html.find(kTotalsRow);
  ASSERT_NE(totals, std::string::npos);
  // Rent is 9,000 + 12,000 = 21,000, without the 8,000 of vacant C3. Deposits are 9,000 + 12,000 +
  // 0. Arrears are 0.02 + 0.01 = 0.03, so C3's credit of 300 isn't set off against what others
  // owe.
  EXPECT_EQ(FirstOutOfOrder(html.substr(totals), {"TOTALS (2 Occupied / 3 Total)</td>", ">21,000.00</td>",
                                                  ">&mdash;</td>", ">21,000.00</td>", "color:#b91c1c\">0.03</td>"}),
            -1);
}

TEST_F(ReportsTest, TenantStatementForIdZeroOrBelowReportsOnUnitOne) {
  // This unit must be added first: the test counts on it getting id 1, the unit that ids of zero
  // or below fall back to.
  std::int64_t first = AddUnit("A1", true, "  ", 12000, 6000, 0.02);
  std::int64_t other = AddUnit("B2", true, "Peter Otieno", 9000, 9000, 0);
  AddReceipt("RCT-1", first, "Jane", "M-Pesa", "SC12AB34CD", 10000, 1500, 0, 500, "2025-02-05 09:15:44");
  AddReceipt("RCT-2", other, "Peter", "Cash", "", 9000, 0, 0, 0);
  // Given no time of its own, so it takes the helper's default, which has to be later than RCT-1's
  // for the order checked below.
  AddReceipt("RCT-3", first, "Jane", "Cash", "", 2000, 0, 0, 0.02);

  std::string one = formatter.BuildReportHtml("unit", 1);
  EXPECT_EQ(formatter.BuildReportHtml("unit", 0), one);
  EXPECT_EQ(formatter.BuildReportHtml("unit", -5), one);
  EXPECT_NE(one.find(">TNT-0001-2025</div>"), std::string::npos);
  EXPECT_EQ(TagBalanceFault(one), "");

  // A blank tenant name reads "Vacant"; the balance of 0.02 is owed.
  EXPECT_NE(one.find(">Vacant &mdash; House A1</div>"), std::string::npos);
  EXPECT_NE(one.find("color:#b91c1c\">Current Balance: KES 0.02</div>"), std::string::npos);
  EXPECT_NE(one.find("<b>Phone:</b> +254712345678 &nbsp;&middot;&nbsp; <b>Monthly Rent:</b> KES 12,000.00"),
            std::string::npos);
  EXPECT_NE(one.find("<b>Deposit Held:</b> KES 6,000.00"), std::string::npos);

  // Oldest first, only this unit's receipts, time cut to minutes, the code under the method.
  EXPECT_EQ(FirstOutOfOrder(one, {"<b>RCT-1</b>", ">2025-02-05 09:15</td>", "<div>M-Pesa</div><div",
                                  ">SC12AB34CD</div>", "<b>RCT-3</b>", "<div>Cash</div></td>"}),
            -1);
  EXPECT_EQ(one.find("RCT-2"), std::string::npos);
  std::size_t totals = one.find(kTotalsRow);
  ASSERT_NE(totals, std::string::npos);
  // RCT-1 brings 10,000 rent + 1,500 utilities and RCT-3 brings 2,000, together 13,500. The other
  // unit's 9,000 would make it 22,500.
  EXPECT_EQ(FirstOutOfOrder(one.substr(totals), {"<td colspan=\"5\"", "TOTAL PAYMENTS RECEIVED</td>",
                                                 "color:#1d4ed8\">13,500.00</td>", ">0.02</td>"}),
            -1);

  // AddUnit returns a 64-bit id. It is 2 here, so narrowing it loses nothing.
  std::string cleared = formatter.BuildReportHtml("unit", static_cast<std::int32_t>(other));
  EXPECT_NE(cleared.find("color:#059669\">Current Balance: KES 0.00</div>"), std::string::npos);
  EXPECT_NE(cleared.find(">TNT-0002-2025</div>"), std::string::npos);
}

TEST_F(ReportsTest, WaterScheduleListsBillsNewestFirstWithOneDecimalReadings) {
  std::int64_t unit = AddUnit("A1", true, "Jane", 12000, 0, 0);
  // The older month goes in first and both bills share one created_at, so neither insertion order
  // nor that column explains February coming out on top.
  for (const char* month : {"2025-01", "2025-02"}) {
    // The figures agree with each other: 14.5 - 10 = 4.5 units, at 150 each 675, plus 12,000 rent
    // and 200 garbage makes 12,875.
    WriteError error = db.Write(
        "INSERT INTO monthly_bills (unit_id, billing_month, prev_reading, curr_reading, water_units, water_kes, "
        "rent_kes, garbage_kes, total_bill_kes, created_at) VALUES (:u, :m, 10, 14.5, 4.5, 675, 12000, 200, 12875, "
        "'2025-02-01');",
        {{":u", unit}, {":m", std::string(month)}});
    // Write returns a value that tests false on success and otherwise holds the message, printed
    // here if the insert fails.
    ASSERT_FALSE(error) << *error;
  }
  std::string html = formatter.BuildReportHtml("water", 0);
  EXPECT_EQ(FirstOutOfOrder(html, {">2025-02</td>", "<b>A1</b>", ">10.0</td>", ">14.5</td>", ">4.5</td>",
                                   ">675.00</td>", ">12,875.00</td>", ">2025-01</td>"}),
            -1);
  // This schedule has no totals row even when there are bills to add up.
  EXPECT_EQ(html.find(kTotalsRow), std::string::npos);
  EXPECT_EQ(html.find("No monthly water"), std::string::npos);
}

TEST_F(ReportsTest, ExpensesReportListsExpensesAndSettlements) {
  // The older expense goes in first and has an empty house code, which the report prints as
  // "Zidi-Wide".
  ASSERT_FALSE(db.Write("INSERT INTO zidi_expenses (expense_date, category, house_code, payee, amount_kes, payment_mode) "
                        "VALUES ('2025-03-01', 'Plumbing', '', 'Otieno Fundi', 2500, 'Cash'), "
                        "('2025-03-04', 'Painting', 'A1', 'Rangi Ltd', 12000, 'M-Pesa');"));
  // The refund is 9,000 held - 1,000 arrears - 500 repairs = 7,500.
  ASSERT_FALSE(db.Write("INSERT INTO deposit_settlements (settle_date, house_code, tenant_name, deposit_held_kes, "
                        "arrears_deducted_kes, repair_deducted_kes, net_refund_kes) "
                        "VALUES ('2025-03-02', 'B2', 'Peter Otieno', 9000, 1000, 500, 7500);"));
  std::string html = formatter.BuildReportHtml("expenses", 0);
  EXPECT_EQ(TagBalanceFault(html), "");
  EXPECT_EQ(FirstOutOfOrder(html, {">2025-03-04</td>", "<b>Painting</b>", ">A1</td>", ">12,000.00</td>",
                                   ">2025-03-01</td>", ">Zidi-Wide</td>", ">2,500.00</td>",
                                   "B. Move-Out Security Deposit Settlements", "<b>B2</b>", ">Peter Otieno</td>",
                                   ">9,000.00</td>", ">1,000.00</td>", ">500.00</td>", "color:#059669\">7,500.00</td>"}),
            -1);
  // 2,500 + 12,000 = 14,500: the settlement's refund and repair deduction stay out of the expense
  // total.
  EXPECT_NE(html.find(">KES 14,500.00</div>"), std::string::npos);  // total expenses card
}

TEST_F(ReportsTest, MriSummaryShowsTaxOnRentOnly) {
  std::int64_t unit = AddUnit("A1", true, "Jane", 12000, 5000, 1200);
  AddUnit("B2", false, "", 9000, 0, 0);
  // The parts are rent 10,000, utilities 1,500 and deposit 5,000, with 1,200 still owed
  // afterwards.
  AddReceipt("RCT-1", unit, "Jane", "Cash", "", 10000, 1500, 5000, 1200);
  std::string html = formatter.BuildReportHtml("summary", 0);
  EXPECT_EQ(TagBalanceFault(html), "");
  // Collected is 10,000 + 1,500 + 5,000 = 16,500. Tax is 7.5% of the rent alone, 750; on the whole
  // sum it would be 1,237.50. The payout is 16,500 - 750 = 15,750, so utilities and deposits pass
  // through untaxed.
  EXPECT_EQ(FirstOutOfOrder(
                html, {">TOTAL COLLECTED</div>", ">KES 16,500.00</div>", ">KRA 7.5% MRI TAX</div>", ">KES 750.00</div>",
                       ">NET LANDLORD PAYOUT</div>", ">KES 15,750.00</div>", ">TOTAL ARREARS OWED</div>",
                       ">KES 1,200.00</div>", "<b>Gross Residential Rent Collected</b>", ">10,000.00</td>",
                       "Subject to KRA 7.5% Monthly Rental Income (MRI)", "<b>Water &amp; Garbage Reimbursements</b>",
                       ">1,500.00</td>", "Utility pass-through (Non-MRI)", "<b>Refundable Security Deposits Received</b>",
                       ">5,000.00</td>", "Total Held Across Zidi: KES 5,000.00 (Exempt from MRI)",
                       "color:#7c3aed\"><b>Less: KRA 7.5% MRI Tax Payable</b>", "color:#7c3aed\">(750.00)</td>",
                       "7.5% of Gross Rent (KES 10,000.00) &mdash; File by 20th of next month", kTotalsRow,
                       ">NET LANDLORD REMITTANCE / PAYOUT</td>", "color:#1d4ed8\">KES 15,750.00</td>",
                       ">1 Occupied / 2 Total Houses</td>"}),
            -1);
}

TEST_F(ReportsTest, ProfileAndLedgerTextsAreEscaped) {
  // Starting from the stored settings keeps the fields that this test doesn't change.
  TPropertySettings s = db.LoadSettings();
  s.propertyName = "Tom & Jerry <Flats>";
  s.tagline = "\"Best\" <i>homes</i>";
  s.unitSingular = "Room<b>";
  s.unitPlural = "Rooms&Co";
  // The quote and bracket would close a style attribute and open a tag if the colour were printed
  // unchanged.
  s.brandColor = "red\"><script>";
  s.sign1Title = "Owner<x>";
  SaveProfile(s);
  // The first unit gets id 1, the one the loop asks for, so the statement shows these texts as
  // well.
  AddUnit("A<1>", true, "<script>alert(1)</script>", 5000, 0, 0, "25471\"<x>");
  for (const char* kind : {"rentroll", "water", "unit", "expenses", "summary"}) {
    std::string html = formatter.BuildReportHtml(kind, 1);
    EXPECT_EQ(html.find("<script"), std::string::npos) << kind;
    EXPECT_EQ(html.find("<Flats>"), std::string::npos) << kind;
    EXPECT_EQ(html.find("<x>"), std::string::npos) << kind;
    // Catches what the searches above don't name, such as a stray <i> or <b> from the tagline or
    // the unit label.
    EXPECT_EQ(TagBalanceFault(html), "") << kind;
    EXPECT_NE(html.find(">Tom &amp; Jerry &lt;Flats&gt;</div>"), std::string::npos) << kind;
    EXPECT_NE(html.find("&quot;Best&quot; &lt;i&gt;homes&lt;/i&gt;"), std::string::npos) << kind;
    EXPECT_NE(html.find(">Owner&lt;x&gt;</div>"), std::string::npos) << kind;
  }
  // The plural has to be put in capitals before it is escaped; the other way round the entity
  // would turn into "&AMP;". The title's own "&" stays bare.
  EXPECT_NE(formatter.BuildReportHtml("rentroll", 0).find(">ROOMS&amp;CO RENT ROLL, DEPOSITS & ARREARS SCHEDULE</div>"),
            std::string::npos);
  EXPECT_NE(formatter.BuildReportHtml("rentroll", 0).find("&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
  EXPECT_NE(formatter.BuildReportHtml("unit", 1).find("Room&lt;b&gt; A&lt;1&gt;</div>"), std::string::npos);
}

}  // namespace
}  // namespace kodiva
