#pragma once
// The statement a Paybill owner downloads from the M-Pesa organisation portal: a few preamble
// lines, then a header row naming its columns, then one line per transaction of the account
// (money in, withdrawals, charges, reversals). Pure text rules; it yields the same rows as the
// six-column statement, plus the transaction lines it leaves out and why.

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "ledger/paybill_csv.h"

namespace kodiva {

// Which field holds each column (-1: not in this statement).
struct TOrgStatementHeader {
  int receiptNo = -1, completionTime = -1, details = -1, status = -1, paidIn = -1, reasonType = -1,
      otherParty = -1, linkedId = -1, account = -1;
};

// The header row: a line naming at least "Receipt No.", "Completion Time", "Details",
// "Transaction Status" and "Paid In" (case and surrounding spaces ignored); nothing for any other line.
std::optional<TOrgStatementHeader> OrgStatementHeaderOf(const std::vector<std::string>& fields);

// A line after the header that names a transaction (preamble and footer lines have no code).
struct TOrgTransaction {
  std::string code;
  bool reversal = false;
};
std::optional<TOrgTransaction> OrgTransactionOf(const std::vector<std::string>& fields,
                                                const TOrgStatementHeader& header);

// What the statement's reversal lines say, gathered before any payment is read: the codes
// they reverse and their own codes.
struct TOrgReversals {
  std::set<std::string> reversedCodes, reversalCodes;
  void Note(const std::vector<std::string>& fields, const TOrgStatementHeader& header,
            const TOrgTransaction& transaction);
};

// A transaction line as a payment (true, row filled) or as a line left out (false, reason filled).
bool ReadOrgTransaction(const std::vector<std::string>& fields, const TOrgStatementHeader& header,
                        const TOrgTransaction& transaction, const TOrgReversals& reversals, TStatementRow& row,
                        std::string& skipReason);

// "2025-03-01 10:05:00", "01/03/2025 10:05:00" and "01-03-2025 10:05:00" all give
// "2025-03-01 10:05:00"; a time in no known form is kept as it came.
std::string NormalizeStatementTime(std::string_view text);

// "2547******123 - JOHN DOE" gives the phone "2547******123" and the name "JOHN DOE".
struct TStatementParty {
  std::string phone, name;
};
TStatementParty ParseStatementParty(std::string_view text);

// A phone whose middle digits the statement hides with "*".
bool IsMaskedPhone(std::string_view phone);
// Whether a stored phone (digits, 254 form) fits a masked one: the visible digits at both
// ends agree. A mask showing fewer than three digits at either end fits nothing.
bool MaskedPhoneFits(std::string_view mask, std::string_view phone);

}  // namespace kodiva
