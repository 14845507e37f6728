#pragma once
// Reading an M-Pesa Paybill statement: pure text rules, no files, no database.

#include <string>
#include <string_view>
#include <vector>

namespace kodiva {

// How a Paybill payment is divided: rent first, up to one month's rent; the excess is utility.
struct TPaybillSplit {
  double rentPart = 0;
  double utilityPart = 0;
};
TPaybillSplit SplitPaybillAmount(double amount, double monthlyRent);

// Lines separated by CR LF, LF or CR.
std::vector<std::string> SplitStatementLines(std::string_view text);
// The line starting at pos, without copying it; pos moves past its line break.
std::string_view NextStatementLine(std::string_view text, std::size_t& pos);

// Fields at commas; a field in double quotes keeps its commas, and "" inside it stands for one quote.
std::vector<std::string> SplitCsvFields(std::string_view line);
// The same into fields, whose texts are reused from line to line.
void SplitCsvFields(std::string_view line, std::vector<std::string>& fields);

// "5,000.00" -> 5000. Anything that is not a plain decimal number reads as 0.
double ParsePaybillAmount(std::string_view field);

// One payment of a statement as the import matches it, whichever format it came in.
struct TStatementRow {
  std::string code, time, phone, name, account;
  double amount = 0;
  int line = 0;  // 1-based line of the statement (after a byte-order mark) that holds it
};

// A statement line that holds a transaction but is not money received, and why.
struct TSkippedStatementRow {
  int line = 0;  // 1-based line of the file
  std::string code;
  std::string reason;
};

struct TStatementRead {
  bool recognised = false;              // false: neither format
  bool organisationStatement = false;   // the portal's statement rather than the six-column one
  std::vector<TStatementRow> rows;      // with a code and an amount above 0
  std::vector<TSkippedStatementRow> skipped;
};

// One line of the six-column statement (fields by position): its header row, a payment
// (row filled, all but its line number), or neither (ignored).
enum class TSixColumnLine { Other, Header, Payment };
TSixColumnLine ReadSixColumnLine(std::string_view line, std::vector<std::string>& fields, TStatementRow& row);

// Either format, told apart by the header row wherever it stands; a six-column statement is
// recognised when it has a header row or at least one payment line.
TStatementRead ReadPaybillStatement(std::string_view text);

}  // namespace kodiva
