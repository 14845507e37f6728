#pragma once
// The shared HTML pieces of the official reports: tables with their totals and empty rows,
// the KES cards, headings, and the owed / not-owed colour rule.

#include <string>
#include <vector>

namespace kodiva {

inline constexpr const char* kOwedColor = "#b91c1c";
inline constexpr const char* kNotOwedColor = "#059669";

// Owed when the balance is above one cent.
std::string OwedColor(double balance);

struct TColumn {
  std::string title;  // inserted as it stands: escape database and profile texts first
  bool amount = false;
};

// A report table: header row in the brand colour (escaped) or another colour, body rows,
// an optional totals row. Rows are added in order; Html() closes everything.
class TReportTable {
 public:
  TReportTable(std::vector<TColumn> columns, std::string headerColor, std::string fontSize = "11.5px",
               std::string cellPadding = "7px");

  void BeginRow();
  void Cell(const std::string& html, const std::string& extraStyle = "", int colspan = 1);
  // A right-aligned monospace amount cell "#,##0.00".
  void AmountCell(double amount, const std::string& extraStyle = "", int colspan = 1);
  void AmountTextCell(const std::string& html, const std::string& extraStyle = "", int colspan = 1);
  void BeginTotalsRow();
  void EndRow();
  // One centred italic cell over all columns, for a table without rows.
  void EmptyRow(const std::string& text);

  std::size_t ColumnCount() const { return columns_.size(); }
  std::string Html() const;

 private:
  std::string CellOpen(const std::string& style, int colspan) const;

  std::vector<TColumn> columns_;
  std::string headerColor_;
  std::string fontSize_;
  std::string cellPadding_;
  std::string body_;
  bool totals_ = false;
};

// A labelled KES figure with a coloured top border (colour inserted as given: escape it first).
std::string Card(const std::string& label, double amountKes, const std::string& color);
// Cards side by side in equal columns at least minWidthPx wide.
std::string CardGrid(const std::string& cards, int minWidthPx);

// A section heading above a table (colour inserted as given).
std::string SectionHeading(const std::string& html, const std::string& color, const std::string& fontSize,
                           bool letterSpacing = false);

}  // namespace kodiva
