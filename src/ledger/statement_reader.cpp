#include "ledger/statement_reader.h"

#include "common/text.h"

namespace kodiva {

namespace {
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// Whether a line could be the portal statement's header: that header names a "Details"
// column, and no quoting makes a field read "details" unless the line holds those letters.
// Every line of a statement is asked, so most are turned away before they are split.
bool MayNameOrgColumns(std::string_view line) { return ContainsNoCase(line, "details"); }
}  // namespace

TStatementReader::TStatementReader(std::string_view text) : text_(text) {
  // Spreadsheet programs put a byte-order mark in front of the first field; it is not part of the code.
  if (text_.starts_with(kUtf8Bom)) text_.remove_prefix(kUtf8Bom.size());
  bool sixColumnRecognised = false;
  std::size_t afterHeader = 0;
  int headerLine = 0;
  std::int64_t headerEnd = 0;
  TStatementRow scratch;
  while (pos_ < text_.size()) {
    std::string_view line = NextLine();
    if (header_) {
      SplitCsvFields(line, fields_);
      if (std::optional<TOrgTransaction> transaction = OrgTransactionOf(fields_, *header_))
        reversals_.Note(fields_, *header_, *transaction);
      continue;
    }
    if (MayNameOrgColumns(line)) {
      SplitCsvFields(line, fields_);
      if ((header_ = OrgStatementHeaderOf(fields_))) {
        afterHeader = pos_;
        headerLine = line_;
        headerEnd = bytesRead_;
        continue;
      }
    }
    if (!sixColumnRecognised) sixColumnRecognised = ReadSixColumnLine(line, fields_, scratch) != TSixColumnLine::Other;
  }
  totalBytes_ = bytesRead_;
  recognised_ = header_ || sixColumnRecognised;
  // Payments are read from the top again (the portal's statement: from below its header).
  pos_ = afterHeader;
  line_ = headerLine;
  bytesRead_ = headerEnd;
}

std::string_view TStatementReader::NextLine() {
  std::string_view line = NextStatementLine(text_, pos_);
  ++line_;
  bytesRead_ += static_cast<std::int64_t>(line.size()) + 1;
  return line;
}

void TStatementReader::ReturnTo(const TMark& mark) {
  pos_ = mark.pos;
  line_ = mark.line;
  bytesRead_ = mark.bytesRead;
  skipped_.resize(mark.skipped);
}

bool TStatementReader::Next(TStatementRow& row) {
  if (!recognised_) return false;
  return header_ ? NextOrgRow(row) : NextSixColumnRow(row);
}

bool TStatementReader::NextSixColumnRow(TStatementRow& row) {
  while (pos_ < text_.size()) {
    std::string_view line = NextLine();
    if (ReadSixColumnLine(line, fields_, row) == TSixColumnLine::Payment) {
      row.line = line_;
      return true;
    }
  }
  return false;
}

bool TStatementReader::NextOrgRow(TStatementRow& row) {
  std::string skipReason;
  while (pos_ < text_.size()) {
    std::string_view line = NextLine();
    SplitCsvFields(line, fields_);
    std::optional<TOrgTransaction> transaction = OrgTransactionOf(fields_, *header_);
    if (!transaction) continue;  // preamble or footer text, not a transaction
    if (ReadOrgTransaction(fields_, *header_, *transaction, reversals_, row, skipReason)) {
      row.line = line_;
      return true;
    }
    skipped_.push_back({line_, std::move(transaction->code), std::move(skipReason)});
  }
  return false;
}

TStatementRead ReadPaybillStatement(std::string_view text) {
  TStatementReader reader(text);
  TStatementRead read;
  read.recognised = reader.Recognised();
  read.organisationStatement = reader.OrganisationStatement();
  TStatementRow row;
  while (reader.Next(row)) read.rows.push_back(row);
  read.skipped = std::move(reader.Skipped());
  return read;
}

}  // namespace kodiva
