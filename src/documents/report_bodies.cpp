/*
 * Produces the report bodies that list units, water bills, one tenant's payments, expenses with
 * deposit settlements, and the MRI summary. Each function takes a TReportContext, fills one or
 * more TReportTable objects row by row and returns their HTML, preceded by cards or an information
 * box where the report has one. Row data comes from queries on context.db, while portfolio totals
 * come from context.summary, which the caller has read beforehand; the two agree only if the
 * ledger did not change in between. The table pieces do not escape, so text from the database and
 * the profile goes through E first.
 */
#include "documents/report_bodies.h"

#include <cstdio>

#include "common/text.h"
#include "documents/html_blocks.h"
#include "documents/number_text.h"
#include "documents/report_pieces.h"
#include "documents/utf8_chars.h"
#include "ledger/money.h"

namespace kodiva {

namespace {

constexpr const char* kSecondaryHeader = "#334155";
constexpr const char* kBold = "font-weight:700";

std::string E(std::string_view text) { return HtmlEscape(text); }

// Takes finished HTML, so plain text is escaped with E before it gets here.
std::string Bold(const std::string& html) { return "<b>" + html + "</b>"; }

}  // namespace

// One row per unit in order of unit code, vacant ones included. The totals row is not summed from
// these rows but taken from context.summary.
std::string RentRollBody(const TReportContext& context) {
  TReportTable table({{E(context.profile.unitSingular)},
                      {"Type"},
                      {"Tenant &amp; Phone"},
                      {"Monthly Rent", true},
                      {"Meter (m3)", true},
                      {"Deposit Held", true},
                      {"Arrears / Bal", true}},
                     context.brand);
  bool any = false;
  for (TZidiQuery q = context.db.NewQuery("SELECT * FROM units ORDER BY unit_code ASC;"); !q.Eof(); q.Next()) {
    any = true;
    table.BeginRow();
    table.Cell(Bold(E(q.Text("unit_code"))));
    table.Cell(E(q.Text("unit_category")));
    // Only the value 1 counts as occupied. For any other value the row says VACANT and ignores a
    // tenant name or phone still stored on the unit.
    if (q.Int("occupied") == 1)
      table.Cell(Bold(E(q.Text("tenant_name"))) + "<div style=\"font-size:10.5px;color:#64748b\">+" +
                 E(q.Text("tenant_phone")) + "</div>");
    else
      table.Cell("<span style=\"color:#94a3b8;font-style:italic\">VACANT</span>");
    table.AmountCell(q.Real("monthly_rent"));
    // Meter readings are not money: they keep one decimal and no thousands separator, so 1234.5
    // shows as "1234.5", where AmountCell would print "1,234.50".
    table.AmountTextCell(FixedDecimals(q.Real("last_water_reading"), 1));
    table.AmountCell(q.Real("deposit_held"));
    double balance = q.Real("balance_kes");
    table.AmountCell(balance, std::string(kBold) + ";color:" + OwedColor(balance));
    table.EndRow();
  }
  // The flag is needed because the query can only be walked forward here, and the loop keeps no
  // other trace of whether a row was seen.
  if (!any) table.EmptyRow("No units registered yet.");

  const TPortfolioSummary& s = context.summary;
  // The fixed text takes 27 characters and two 32-bit integers at most 11 each, so the label fits
  // with room to spare; snprintf would cut a longer one instead of overrunning the buffer.
  char label[96];
  std::snprintf(label, sizeof label, "TOTALS (%d Occupied / %d Total)", static_cast<int>(s.occupiedUnits),
                static_cast<int>(s.totalUnits));
  table.BeginTotalsRow();
  // Three spanned columns plus the four cells that follow make up the seven columns declared
  // above. Adding a column means adjusting this span or adding a cell.
  table.Cell(label, "", 3);
  table.AmountCell(s.monthlyExpectedRentKES);
  // A sum of meter readings would mean nothing, but the cell must exist or the deposit and arrears
  // totals would slide one column to the left.
  table.AmountTextCell("&mdash;");
  table.AmountCell(s.totalDepositsHeldKES);
  // Total arrears get the owed color at any amount, zero included, unlike the rows, which ask
  // OwedColor.
  table.AmountCell(s.totalArrearsKES, std::string("color:") + kOwedColor);
  table.EndRow();
  return table.Html();
}

// Lists the posted bills of all units, latest id first, with no limit on the period.
std::string WaterScheduleBody(const TReportContext& context) {
  // The tariff in the box is the profile's present rate, whereas each row prints the charge stored
  // with its bill. After a change of rate, units used times this tariff need not equal an older
  // row's water amount.
  std::string html =
      "<div style=\"background:#f8fafc;border:1px solid #cbd5e1;border-radius:8px;padding:9px 12px;font-size:12px;"
      "margin:12px 0\"><b>Configured Water Tariff:</b> " +
      E(FormatKES(context.profile.waterRate)) + " per m&sup3; unit</div>";
  TReportTable table({{"Month"},
                      {E(context.profile.unitSingular)},
                      {"Prev (m3)", true},
                      {"Curr (m3)", true},
                      {"Units Used", true},
                      {"Water (KES)", true},
                      {"Total Bill (KES)", true}},
                     context.brand);
  bool any = false;
  for (TZidiQuery q = context.db.NewQuery(
           "SELECT b.*, u.unit_code FROM monthly_bills b JOIN units u ON u.id = b.unit_id ORDER BY b.id DESC;");
       !q.Eof(); q.Next()) {
    any = true;
    table.BeginRow();
    table.Cell(E(q.Text("billing_month")));
    table.Cell(Bold(E(q.Text("unit_code"))));
    table.AmountTextCell(FixedDecimals(q.Real("prev_reading"), 1));
    table.AmountTextCell(FixedDecimals(q.Real("curr_reading"), 1));
    table.AmountTextCell(FixedDecimals(q.Real("water_units"), 1), kBold);
    table.AmountCell(q.Real("water_kes"));
    table.AmountCell(q.Real("total_bill_kes"), kBold);
    table.EndRow();
  }
  if (!any) table.EmptyRow("No monthly water &amp; rent bills posted yet.");
  return html + table.Html();
}

// Shows the account box of one unit, then its receipts. An id that matches no unit is not an
// error: the placeholders and zero amounts stay in place.
std::string TenantStatementBody(const TReportContext& context, std::int32_t unitId) {
  // These dashes are real characters, not "&mdash;", because the values pass through E later and
  // an entity would be printed literally.
  std::string code = "\u2014", tenant = "No Unit Selected", phone = "\u2014";
  double balance = 0, deposit = 0, rent = 0;
  {
    // The inner braces end this query's lifetime before the receipts query below is opened. The
    // values needed later are therefore copied into the locals declared outside.
    TZidiQuery q = context.db.NewQuery("SELECT * FROM units WHERE id = :id;", {{":id", std::int64_t{unitId}}});
    if (!q.Eof()) {
      code = q.Text("unit_code");
      // A tenant name of nothing but spaces is treated like an empty one. Otherwise the name is
      // shown as stored, untrimmed.
      tenant = Trim(q.Text("tenant_name")).empty() ? "Vacant" : q.Text("tenant_name");
      phone = q.Text("tenant_phone");
      balance = q.Real("balance_kes");
      deposit = q.Real("deposit_held");
      rent = q.Real("monthly_rent");
    }
  }

  std::string html =
      "<div style=\"background:#f8fafc;border:1px solid #cbd5e1;border-radius:8px;padding:12px 14px;margin:12px 0;"
      "display:flex;flex-wrap:wrap;justify-content:space-between;gap:12px;font-size:12px\"><div>"
      "<div style=\"font-size:10px;color:#64748b;font-weight:800;text-transform:uppercase\">Tenant Account</div>"
      "<div style=\"font-size:15px;font-weight:900;margin-top:2px\">" +
      E(tenant) + " &mdash; " + E(context.profile.unitSingular) + " " + E(code) +
      "</div>"
      "<div style=\"margin-top:3px;color:#334155\"><b>Phone:</b> +" +
      E(phone) + " &nbsp;&middot;&nbsp; <b>Monthly Rent:</b> " + E(FormatKES(rent)) +
      "</div></div>"
      "<div style=\"text-align:right\"><div><b>Deposit Held:</b> " +
      E(FormatKES(deposit)) + "</div><div style=\"font-size:14px;font-weight:900;margin-top:4px;color:" +
      OwedColor(balance) + "\">Current Balance: " + E(FormatKES(balance)) + "</div></div></div>";

  TReportTable table({{"Receipt #"},
                      {"Date"},
                      {"Method / Ref"},
                      {"Rent Paid", true},
                      {"Utilities", true},
                      {"Total Paid", true},
                      {"Bal After", true}},
                     context.brand);
  // Unlike the rent roll, this total is added up here from the rows, because the summary covers
  // the whole portfolio and not a single unit.
  double totalPaid = 0;
  bool any = false;
  // Oldest first, so that the balance column reads downwards in the order in which the receipts
  // were recorded.
  for (TZidiQuery q = context.db.NewQuery("SELECT * FROM rent_receipts WHERE unit_id = :id ORDER BY id ASC;",
                                          {{":id", std::int64_t{unitId}}});
       !q.Eof(); q.Next()) {
    any = true;
    table.BeginRow();
    table.Cell(Bold(E(q.Text("receipt_no"))));
    table.Cell(E(FirstChars(q.Text("created_at"), 16)));
    std::string method = "<div>" + E(q.Text("payment_mode")) + "</div>";
    std::string mpesaCode = q.Text("mpesa_code");
    // A blank code adds no second line to the cell; cash payments, for instance, would leave only
    // the method.
    if (!Trim(mpesaCode).empty())
      method += "<div style=\"font-family:monospace;font-size:10.5px;color:#475569\">" + E(mpesaCode) + "</div>";
    table.Cell(method);
    table.AmountCell(q.Real("rent_paid_kes"));
    table.AmountCell(q.Real("utility_paid_kes"));
    double paid = q.Real("total_paid_kes");
    totalPaid += paid;
    table.AmountCell(paid, kBold);
    table.AmountCell(q.Real("balance_after_kes"));
    table.EndRow();
  }
  if (!any) table.EmptyRow("No rent receipts recorded for this unit yet.");
  table.BeginTotalsRow();
  // Five spanned columns and two amounts fill the seven. The last cell is the unit's current
  // balance, not the balance after the final receipt, so it can differ from the row above it when
  // the account has changed since.
  table.Cell("TOTAL PAYMENTS RECEIVED", "", 5);
  table.AmountCell(totalPaid, "color:" + context.brand);
  table.AmountCell(balance);
  table.EndRow();
  return html + table.Html();
}

// Three cards from the summary, then two separate tables: expenses first and move-out settlements
// second. Neither has a totals row, since the expense total is already on a card.
std::string ExpensesBody(const TReportContext& context) {
  const TPortfolioSummary& s = context.summary;
  std::string html = CardGrid(Card("TOTAL COLLECTED", s.totalCollectedKES, context.brand) +
                                  Card("TOTAL ZIDI EXPENSES", s.totalExpensesKES, "#e11d48") +
                                  Card("NET LANDLORD INCOME", s.netLandlordIncomeKES, "#059669"),
                              175);

  html += SectionHeading("A. Zidi Repairs &amp; Operating Expenses", context.brand, "12.5px");
  TReportTable expenses({{"Date"},
                         {"Category"},
                         {E(context.profile.unitSingular)},
                         {"Payee / Vendor"},
                         {"Method"},
                         {"Amount (KES)", true}},
                        context.brand);
  bool any = false;
  // The id settles the order of entries that share a date, putting the later recorded one first.
  for (TZidiQuery q = context.db.NewQuery("SELECT * FROM zidi_expenses ORDER BY expense_date DESC, id DESC;");
       !q.Eof(); q.Next()) {
    any = true;
    expenses.BeginRow();
    expenses.Cell(E(q.Text("expense_date")));
    expenses.Cell(Bold(E(q.Text("category"))));
    std::string house = q.Text("house_code");
    // An expense without a house code belongs to no single unit and is labelled as covering the
    // whole property.
    expenses.Cell(Trim(house).empty() ? "Zidi-Wide" : E(house));
    expenses.Cell(E(q.Text("payee")));
    expenses.Cell(E(q.Text("payment_mode")));
    expenses.AmountCell(q.Real("amount_kes"), kBold);
    expenses.EndRow();
  }
  if (!any) expenses.EmptyRow("No plot expenses recorded yet.");
  html += expenses.Html();

  html += SectionHeading("B. Move-Out Security Deposit Settlements", kSecondaryHeader, "12.5px");
  TReportTable settlements({{"Date"},
                            {E(context.profile.unitSingular)},
                            {"Tenant"},
                            {"Deposit Held", true},
                            {"Arrears Deducted", true},
                            {"Repairs Deducted", true},
                            {"Net Refund", true}},
                           kSecondaryHeader);
  // The flag is shared by both tables and must be cleared here. Otherwise a single expense would
  // suppress the message for an empty settlements table.
  any = false;
  for (TZidiQuery q = context.db.NewQuery("SELECT * FROM deposit_settlements ORDER BY settle_date DESC, id DESC;");
       !q.Eof(); q.Next()) {
    any = true;
    settlements.BeginRow();
    settlements.Cell(E(q.Text("settle_date")));
    settlements.Cell(Bold(E(q.Text("house_code"))));
    settlements.Cell(E(q.Text("tenant_name")));
    settlements.AmountCell(q.Real("deposit_held_kes"));
    settlements.AmountCell(q.Real("arrears_deducted_kes"));
    settlements.AmountCell(q.Real("repair_deducted_kes"));
    // The refund is printed as stored and not recomputed from the three amounts to its left.
    settlements.AmountCell(q.Real("net_refund_kes"), std::string(kBold) + ";color:#059669");
    settlements.EndRow();
  }
  if (!any) settlements.EmptyRow("No move-out deposit settlements recorded yet.");
  return html + settlements.Html();
}

// Runs no query: every figure comes from context.summary, so all lines reflect the same reading of
// the ledger.
std::string MriSummaryBody(const TReportContext& context) {
  const TPortfolioSummary& s = context.summary;
  constexpr const char* kTaxColor = "#7c3aed";
  std::string html = CardGrid(Card("TOTAL COLLECTED", s.totalCollectedKES, context.brand) +
                                  Card("KRA 7.5% MRI TAX", s.kraMriTaxKES, kTaxColor) +
                                  Card("NET LANDLORD PAYOUT", s.netLandlordPayoutKES, "#059669") +
                                  Card("TOTAL ARREARS OWED", s.totalArrearsKES, "#e11d48"),
                              155);
  html += SectionHeading("1. Rental Collections &amp; KRA 7.5% Monthly Rental Income (MRI) Schedule", context.brand,
                         "13px", true);

  TReportTable table({{"Revenue / Tax Line"}, {"Amount (KES)", true}, {"Tax &amp; Accounting Note"}}, context.brand,
                     "12.5px", "8px 10px");
  // Label, amount and note are inserted as HTML, so each call escapes its own variable parts. A
  // color tints the label and makes the amount bold in the same shade; without one both cells keep
  // the plain style. The table is captured by reference, so rows appear in the order of the calls.
  auto line = [&table](const std::string& label, const std::string& amountHtml, const std::string& note,
                       const std::string& color = "") {
    table.BeginRow();
    table.Cell(Bold(label), color.empty() ? "" : "color:" + color);
    table.AmountTextCell(amountHtml, color.empty() ? "" : std::string(kBold) + ";color:" + color);
    table.Cell(note);
    table.EndRow();
  };
  line("Gross Residential Rent Collected", AmountText(s.rentCollectedKES),
       "Subject to KRA 7.5% Monthly Rental Income (MRI)");
  line("Water &amp; " + E(context.profile.serviceLabel) + " Reimbursements", AmountText(s.waterGarbageCollectedKES),
       "Utility pass-through (Non-MRI)");
  line("Refundable Security Deposits Received", AmountText(s.depositCollectedKES),
       "Total Held Across Zidi: " + E(FormatKES(s.totalDepositsHeldKES)) + " (Exempt from MRI)");
  // The parentheses mark a deduction in the accounting manner: a tax of 7500 reads "(7,500.00)".
  line("Less: KRA 7.5% MRI Tax Payable", "(" + AmountText(s.kraMriTaxKES) + ")",
       "7.5% of Gross Rent (" + E(FormatKES(s.rentCollectedKES)) + ") &mdash; File by 20th of next month", kTaxColor);

  char units[64];
  // The trailing space separates the count from the unit name appended below, giving "8 Occupied /
  // 10 Total " and then the plural from the profile.
  std::snprintf(units, sizeof units, "%d Occupied / %d Total ", static_cast<int>(s.occupiedUnits),
                static_cast<int>(s.totalUnits));
  table.BeginTotalsRow();
  table.Cell("NET LANDLORD REMITTANCE / PAYOUT");
  table.AmountTextCell(E(FormatKES(s.netLandlordPayoutKES)), "color:" + context.brand);
  table.Cell(units + E(context.profile.unitPlural));
  table.EndRow();
  return html + table.Html();
}

}  // namespace kodiva
