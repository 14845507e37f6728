/*
 * Builds the HTML body of one year's MRI filing schedule: summary cards, any warning banners, a
 * table of months and a closing note. MriScheduleBody reads the rent received per month from the
 * database, hands it to ComputeMriSchedule and lays out the figures it gets back, without working
 * out tax or totals itself. Months are counted from 1, so each lookup in kMonthNames subtracts
 * one.
 */
#include "documents/html_blocks.h"
#include "documents/messages.h"
#include "documents/number_text.h"
#include "documents/report_bodies.h"
#include "documents/report_pieces.h"
#include "ledger/mri_schedule.h"

namespace kodiva {

namespace {

constexpr const char* kTaxColor = "#7c3aed";
constexpr const char* kWarningColor = "#b45309";
constexpr const char* kMonthNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                                         "July",    "August",   "September", "October", "November", "December"};

// The text is escaped here, so callers pass it plain. Both colors go into the style attribute as
// they are and must be valid CSS values.
std::string Banner(const std::string& text, const char* color, const char* background) {
  return std::string("<div role=\"note\" style=\"border:1px solid ") + color + ";border-left:5px solid " + color +
         ";background:" + background + ";color:#0f172a;border-radius:8px;padding:10px 12px;margin:12px 0;"
         "font-size:12.5px;font-weight:700\">" + HtmlEscape(text) + "</div>";
}

// "2025-02-20" as "20 Feb 2025".
std::string DueDateText(const std::string& date) {
  // For "2025-02-20" characters 5 and 6 give "02", so month is 2 and kMonthNames[1] is cut to
  // "Feb". The text must keep this fixed layout with a month from 01 to 12, because the number
  // indexes the array directly.
  int month = std::stoi(date.substr(5, 2));
  return date.substr(8, 2) + " " + std::string(kMonthNames[month - 1]).substr(0, 3) + " " + date.substr(0, 4);
}

}  // namespace

std::string MriScheduleBody(const TReportContext& context, int year) {
  const TMriSchedule s = ComputeMriSchedule(year, RentReceivedByMonth(context.db, year));
  const std::string y = std::to_string(year);
  // The 7.5% in the captions is fixed text while the amounts come from the ledger, so a change of
  // rate there means editing the captions too.
  std::string html = CardGrid(Card("GROSS RENT " + y, s.totalRent, context.brand) +
                                  Card("MRI DUE " + y + " (7.5%)", s.totalMri, kTaxColor) +
                                  Card("UPPER LIMIT OF THE REGIME", kMriBandUpperKes, kWarningColor),
                              175);
  // Zero means that no month passes the band; otherwise a value of 3 picks kMonthNames[2],
  // "March".
  if (s.monthPassingUpperBand)
    html += Banner(docmsg::MriPassesUpperBand(kMonthNames[s.monthPassingUpperBand - 1], year), kWarningColor,
                   "#fffbeb");
  if (s.belowLowerBand) html += Banner(docmsg::MriBelowLowerBand(s.totalRent, year), "#2563eb", "#eff6ff");

  TReportTable table({{"Month"},
                      {"Gross Residential Rent", true},
                      {"MRI Due (7.5%)", true},
                      {"Due Date"},
                      {"Running Total " + y, true}},
                     context.brand);
  for (const TMriMonth& m : s.months) {
    // Months start at 1, so a monthPassingUpperBand of 0 matches no row and nothing is
    // highlighted.
    const bool passes = m.month == s.monthPassingUpperBand;
    table.BeginRow();
    std::string label = std::string("<b>") + kMonthNames[m.month - 1] + " " + y + "</b>";
    if (passes)
      label += "<div style=\"font-size:10.5px;font-weight:800;color:" + std::string(kWarningColor) + "\">&#9888; " +
               HtmlEscape(docmsg::MriPassesUpperBandShort()) + "</div>";
    table.Cell(label, passes ? "background:#fffbeb" : "");
    table.AmountCell(m.grossRent);
    table.AmountCell(m.mriDue, std::string("color:") + kTaxColor);
    table.Cell(DueDateText(m.dueDate));
    table.AmountCell(m.runningTotal, passes ? std::string("font-weight:900;color:") + kWarningColor : "");
    table.EndRow();
  }
  table.BeginTotalsRow();
  table.Cell("TOTAL " + y);
  table.AmountCell(s.totalRent);
  table.AmountCell(s.totalMri, std::string("color:") + kTaxColor);
  table.Cell("&mdash;");
  // The year's rent closes the running total column, since adding up running totals would count
  // the earlier months again.
  table.AmountCell(s.totalRent);
  table.EndRow();
  return html + table.Html() +
         "<p style=\"font-size:11px;color:#64748b;margin:6px 0 0\">" + HtmlEscape(docmsg::kMriScheduleNote) + "</p>";
}

}  // namespace kodiva
