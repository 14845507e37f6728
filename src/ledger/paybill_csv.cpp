/*
 * Breaks statement text into lines, lines into fields, and the fields of a six-column line into a
 * payment row. Text moves forward through a position the caller holds, and one field vector can
 * serve line after line. Input that does not fit is never an error here: a bad amount becomes 0,
 * and a line without a usable payment is classed as a header or as other.
 */
#include "ledger/paybill_csv.h"

#include <charconv>
#include <cmath>

#include "common/text.h"
#include "ledger/amount_limits.h"
#include "ledger/money.h"

namespace kodiva {

TPaybillSplit SplitPaybillAmount(double amount, double monthlyRent) {
  // With a rent of 10000, a payment of 12000 splits into 10000 and 2000, while 8000 is all rent.
  // Without a known rent the whole amount counts as rent.
  if (monthlyRent > 0 && monthlyRent < amount) return {monthlyRent, amount - monthlyRent};
  return {amount, 0};
}

std::string_view NextStatementLine(std::string_view text, std::size_t& pos) {
  std::size_t start = pos;
  std::size_t end = text.find_first_of("\r\n", start);
  if (end == std::string_view::npos) end = text.size();
  pos = end;
  // CR LF counts as one break, otherwise each such line would be followed by an empty one and line
  // numbers would drift. At the end of the text pos stays at its size, which ends the caller's
  // loop.
  if (pos < text.size()) pos += text[pos] == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n' ? 2 : 1;
  return text.substr(start, end - start);
}

std::vector<std::string> SplitStatementLines(std::string_view text) {
  std::vector<std::string> lines;
  for (std::size_t pos = 0; pos < text.size();) lines.emplace_back(NextStatementLine(text, pos));
  return lines;
}

std::vector<std::string> SplitCsvFields(std::string_view line) {
  std::vector<std::string> fields;
  SplitCsvFields(line, fields);
  return fields;
}

void SplitCsvFields(std::string_view line, std::vector<std::string>& fields) {
  std::size_t count = 0;
  std::size_t i = 0;
  while (true) {
    if (count == fields.size()) fields.emplace_back();
    std::string& field = fields[count++];
    field.clear();
    // Spreadsheets sometimes write a space after the comma and before the opening quote.
    std::size_t start = i;
    while (start < line.size() && line[start] == ' ') ++start;
    if (start < line.size() && line[start] == '"') {
      // Leading spaces are dropped only before a quote; an unquoted field keeps them.
      i = start + 1;
      while (i < line.size()) {
        if (line[i] == '"') {
          if (i + 1 < line.size() && line[i + 1] == '"') {
            field += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        field += line[i++];
      }
    }
    while (i < line.size() && line[i] != ',') field += line[i++];
    // A comma at the end starts one more, empty field: "a," gives two fields.
    if (i >= line.size()) break;
    ++i;  // the comma
  }
  // Drops fields left over from a longer earlier line.
  fields.resize(count);
}

double ParsePaybillAmount(std::string_view field) {
  std::string text;
  for (char c : Trim(field))
    if (c != ',') text += c;
  std::string_view digits = text;
  // from_chars does not accept a leading plus sign.
  if (digits.starts_with('+')) digits.remove_prefix(1);
  if (digits.empty()) return 0;
  double value = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, std::chars_format::fixed);
  // The whole text must be consumed, so "12abc" gives 0 rather than 12.
  if (ec != std::errc() || end != digits.data() + digits.size() || !std::isfinite(value)) return 0;
  return value;
}

namespace {

bool IsSixColumnHeader(const std::string& firstField) {
  std::string f = ToLower(Trim(firstField));
  return f == "receiptno" || f == "mpesacode";
}

}  // namespace

TSixColumnLine ReadSixColumnLine(std::string_view line, std::vector<std::string>& fields, TStatementRow& row) {
  if (IsBlank(line)) return TSixColumnLine::Other;
  SplitCsvFields(line, fields);
  if (fields.size() < 6) return TSixColumnLine::Other;
  if (IsSixColumnHeader(fields[0])) return TSixColumnLine::Header;
  row.code = ToUpper(Trim(fields[0]));
  row.amount = ParsePaybillAmount(fields[5]);
  // The code and amount are already overwritten at this point, so row is meaningful only when
  // Payment is returned.
  if (row.code.empty() || !(row.amount > 0) || !IsLedgerAmount(row.amount)) return TSixColumnLine::Other;
  row.time = Trim(fields[1]);
  row.phone = NormalizePhone(Trim(fields[2]));
  row.name = Trim(fields[3]);
  row.account = Trim(fields[4]);
  return TSixColumnLine::Payment;
}

}  // namespace kodiva
