#pragma once
// Reads a Paybill statement's payments one at a time straight from its text, in either
// format, holding neither its lines nor its rows: a large statement is imported as it is read.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ledger/mpesa_org_statement.h"
#include "ledger/paybill_csv.h"

namespace kodiva {

class TStatementReader {
 public:
  // The text must outlive the reader. Tells the format apart, and for the portal's statement
  // notes its reversals, in one pass over the text.
  explicit TStatementReader(std::string_view text);

  bool Recognised() const { return recognised_; }
  bool OrganisationStatement() const { return header_.has_value(); }

  // The next payment, in the statement's order; false after the last.
  bool Next(TStatementRow& row);

  // The transaction lines left out, in the statement's order: all of them once Next has
  // returned false.
  std::vector<TSkippedStatementRow>& Skipped() { return skipped_; }

  // How far reading has come and how long the statement is, counting every line break as one
  // byte (the size of the statement as it is saved, one line per line).
  std::int64_t BytesRead() const { return bytesRead_; }
  std::int64_t TotalBytes() const { return totalBytes_; }

  // A place in the statement, to read again from there.
  struct TMark {
    std::size_t pos = 0;
    int line = 0;
    std::int64_t bytesRead = 0;
    std::size_t skipped = 0;
  };
  TMark Mark() const { return {pos_, line_, bytesRead_, skipped_.size()}; }
  // Reads on from the mark again, forgetting the lines left out after it.
  void ReturnTo(const TMark& mark);

 private:
  std::string_view NextLine();
  bool NextSixColumnRow(TStatementRow& row);
  bool NextOrgRow(TStatementRow& row);

  std::string_view text_;  // after any byte-order mark
  std::size_t pos_ = 0;
  int line_ = 0;  // 1-based number of the line last read
  std::int64_t bytesRead_ = 0;
  std::int64_t totalBytes_ = 0;
  bool recognised_ = false;
  std::optional<TOrgStatementHeader> header_;
  TOrgReversals reversals_;
  std::vector<std::string> fields_;  // reused from line to line
  std::vector<TSkippedStatementRow> skipped_;
};

}  // namespace kodiva
