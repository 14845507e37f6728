#include "ledger/paybill_csv.h"

#include <charconv>
#include <cmath>
#include <optional>

#include "common/text.h"
#include "ledger/amount_limits.h"
#include "ledger/money.h"
#include "ledger/mpesa_org_statement.h"

namespace kodiva {

TPaybillSplit SplitPaybillAmount(double amount, double monthlyRent) {
  if (monthlyRent > 0 && monthlyRent < amount) return {monthlyRent, amount - monthlyRent};
  return {amount, 0};
}

std::string_view NextStatementLine(std::string_view text, std::size_t& pos) {
  std::size_t start = pos;
  std::size_t end = text.find_first_of("\r\n", start);
  if (end == std::string_view::npos) end = text.size();
  pos = end;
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
    if (i >= line.size()) break;
    ++i;  // the comma
  }
  fields.resize(count);
}

double ParsePaybillAmount(std::string_view field) {
  std::string text;
  for (char c : Trim(field))
    if (c != ',') text += c;
  std::string_view digits = text;
  if (digits.starts_with('+')) digits.remove_prefix(1);
  if (digits.empty()) return 0;
  double value = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, std::chars_format::fixed);
  if (ec != std::errc() || end != digits.data() + digits.size() || !std::isfinite(value)) return 0;
  return value;
}

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

bool IsSixColumnHeader(const std::string& firstField) {
  std::string f = ToLower(Trim(firstField));
  return f == "receiptno" || f == "mpesacode";
}

}  // namespace

TStatementRead ReadSixColumnStatement(const std::vector<std::string>& lines) {
  TStatementRead read;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (Trim(line).empty()) continue;
    std::vector<std::string> fields = SplitCsvFields(line);
    if (fields.size() < 6) continue;
    if (IsSixColumnHeader(fields[0])) {
      read.recognised = true;
      continue;
    }
    TStatementRow row{ToUpper(Trim(fields[0])), Trim(fields[1]), NormalizePhone(Trim(fields[2])), Trim(fields[3]),
                      Trim(fields[4]), ParsePaybillAmount(fields[5]), static_cast<int>(i + 1)};
    if (row.code.empty() || !(row.amount > 0) || !IsLedgerAmount(row.amount)) continue;
    read.recognised = true;
    read.rows.push_back(std::move(row));
  }
  return read;
}

TStatementRead ReadPaybillStatement(std::string_view text) {
  // Spreadsheet programs put a byte-order mark in front of the first field; it is not part of the code.
  if (text.starts_with(kUtf8Bom)) text.remove_prefix(kUtf8Bom.size());
  std::vector<std::string> lines = SplitStatementLines(text);
  if (std::optional<TOrgStatementHeader> header = FindOrgStatementHeader(lines))
    return ReadOrgStatement(lines, *header);
  return ReadSixColumnStatement(lines);
}

}  // namespace kodiva
