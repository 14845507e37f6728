/*
 * Supplies the building blocks of the reports: a table assembled row by row, amount cards, their
 * grid and section headings. A TReportTable gathers row markup in body_ as calls arrive, and Html
 * wraps it in the header and closing tags. Cells must be added between BeginRow or BeginTotalsRow
 * and EndRow, because totals_ decides their border and nothing checks the order. No function here
 * escapes its input, so labels, titles and cell contents must arrive as finished HTML.
 */
#include "documents/report_pieces.h"

#include "documents/number_text.h"
#include "ledger/money.h"

namespace kodiva {

namespace {
constexpr double kOwedThreshold = 0.01;
constexpr const char* kBodyBorder = "1px solid #cbd5e1";
constexpr const char* kTotalsBorder = "1px solid #94a3b8";
}  // namespace

// The comparison is strict: 0.01 still counts as settled and 0.02 as owed. Tiny remainders of
// floating-point sums and negative balances therefore do not look like debts.
std::string OwedColor(double balance) { return balance > kOwedThreshold ? kOwedColor : kNotOwedColor; }

TReportTable::TReportTable(std::vector<TColumn> columns, std::string headerColor, std::string fontSize,
                           std::string cellPadding)
    : columns_(std::move(columns)),
      headerColor_(std::move(headerColor)),
      fontSize_(std::move(fontSize)),
      cellPadding_(std::move(cellPadding)) {}

void TReportTable::BeginRow() {
  totals_ = false;
  body_ += "<tr>";
}

void TReportTable::BeginTotalsRow() {
  // Set before any cell is added, since CellOpen reads it to choose the darker border.
  totals_ = true;
  body_ += "<tr style=\"background:#f1f5f9;font-weight:900\">";
}

void TReportTable::EndRow() {
  body_ += "</tr>";
  totals_ = false;
}

// The style is glued straight onto the border value, so it must be empty or begin with a
// semicolon. Cell and AmountTextCell see to that; their callers pass extra styles without one.
std::string TReportTable::CellOpen(const std::string& style, int colspan) const {
  std::string open = "<td";
  if (colspan > 1) open += " colspan=\"" + std::to_string(colspan) + "\"";
  open += " style=\"padding:" + cellPadding_ + ";border:" + (totals_ ? kTotalsBorder : kBodyBorder) + style + "\">";
  return open;
}

void TReportTable::Cell(const std::string& html, const std::string& extraStyle, int colspan) {
  body_ += CellOpen(extraStyle.empty() ? "" : ";" + extraStyle, colspan) + html + "</td>";
}

void TReportTable::AmountTextCell(const std::string& html, const std::string& extraStyle, int colspan) {
  std::string style = ";text-align:right;font-family:monospace;white-space:nowrap";
  // Extra styles come last, so on a conflict they win over the alignment and font set above.
  if (!extraStyle.empty()) style += ";" + extraStyle;
  body_ += CellOpen(style, colspan) + html + "</td>";
}

void TReportTable::AmountCell(double amount, const std::string& extraStyle, int colspan) {
  AmountTextCell(AmountText(amount), extraStyle, colspan);
}

// A complete row of its own, to be called outside BeginRow and EndRow. It spans as many columns as
// the table declares, so it stays right when columns are added.
void TReportTable::EmptyRow(const std::string& text) {
  body_ += "<tr><td colspan=\"" + std::to_string(columns_.size()) + "\" style=\"padding:16px;border:" + kBodyBorder +
           ";text-align:center;font-style:italic;color:#64748b\">" + text + "</td></tr>";
}

// Leaves the table unchanged, so it can be called again after more rows were added.
std::string TReportTable::Html() const {
  std::string html =
      "<div class=\"jr-table-wrap\" style=\"width:100%;max-width:100%;overflow-x:auto;margin:10px 0\">"
      "<table style=\"width:100%;border-collapse:collapse;font-size:" +
      fontSize_ + "\"><thead><tr style=\"background:" + headerColor_ + ";color:#ffffff\">";
  for (const TColumn& column : columns_)
    html += "<th style=\"padding:" + cellPadding_ + ";color:#ffffff;text-align:" +
            (column.amount ? "right;white-space:nowrap" : "left") + "\">" + column.title + "</th>";
  return html + "</tr></thead><tbody>" + body_ + "</tbody></table></div>";
}

std::string Card(const std::string& label, double amountKes, const std::string& color) {
  return "<div style=\"background:#f8fafc;border:1px solid #cbd5e1;border-top:3px solid " + color +
         ";border-radius:8px;padding:10px 12px\">"
         "<div style=\"font-size:10px;color:#64748b;font-weight:800;letter-spacing:0.04em\">" +
         label +
         "</div>"
         "<div style=\"font-size:14.5px;font-weight:900;margin-top:3px;white-space:nowrap\">" +
         FormatKES(amountKes) + "</div></div>";
}

// The grid fits as many columns of at least minWidthPx as it can and stretches them over the rest.
// At 600px wide with a minimum of 175, three fit (3 x 175 plus two gaps of 10 is 545) and a fourth
// card wraps.
std::string CardGrid(const std::string& cards, int minWidthPx) {
  return "<div style=\"display:grid;grid-template-columns:repeat(auto-fit,minmax(" + std::to_string(minWidthPx) +
         "px,1fr));gap:10px;margin:14px 0\">" + cards + "</div>";
}

std::string SectionHeading(const std::string& html, const std::string& color, const std::string& fontSize,
                           bool letterSpacing) {
  return "<div style=\"font-size:" + fontSize + ";font-weight:900;color:" + color +
         ";text-transform:uppercase;" + (letterSpacing ? "letter-spacing:0.05em;" : "") + "margin:18px 0 6px\">" +
         html + "</div>";
}

}  // namespace kodiva
