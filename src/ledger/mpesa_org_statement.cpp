/*
 * Turns the lines of an M-Pesa organisation statement into payments, or into reasons for leaving a
 * line out. OrgStatementHeaderOf finds the columns, OrgTransactionOf picks out the lines that
 * carry a receipt code, TOrgReversals::Note gathers the reversals, and ReadOrgTransaction decides
 * on each line. Note has to see all transactions before the first decision, because a payment may
 * stand ahead of the line that reverses it. Codes are upper-cased wherever they are read, so a
 * code and a link to it compare equal. The remaining functions bring times, payers and masked
 * phones into one form.
 */
#include "ledger/mpesa_org_statement.h"

#include <cctype>

#include "common/text.h"
#include "ledger/amount_limits.h"
#include "ledger/messages.h"
#include "ledger/money.h"

namespace kodiva {

namespace {

// Shared by LooksLikePhone and MaskedPhoneFits: fewer visible digits say too little about a
// number.
constexpr std::size_t kMinVisibleDigits = 3;

// A column the statement lacks (-1) and a row that ends early both read as blank, so callers need
// no checks of their own.
std::string Field(const std::vector<std::string>& fields, int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= fields.size()) return "";
  return Trim(fields[static_cast<std::size_t>(index)]);
}

bool AllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// Digits and "*" only, in the 254 form when the statement shows a local 07... number.
std::string StatementPhone(std::string_view text) {
  std::string kept;
  for (char c : text)
    if ((c >= '0' && c <= '9') || c == '*') kept += c;
  // NormalizePhone drops everything but digits, stars included, so only unmasked numbers may go
  // there. A masked one is converted below: "0712***678" becomes "254712***678".
  if (kept.find('*') == std::string::npos) return NormalizePhone(kept);
  if (kept.starts_with('0')) return "254" + kept.substr(1);
  return kept;
}

// Stars are allowed but not counted, so a text of stars alone is no phone. Any letter rules the
// text out, which leaves it to be taken as a name.
bool LooksLikePhone(std::string_view text) {
  std::size_t digits = 0;
  for (char c : text) {
    if (c >= '0' && c <= '9') ++digits;
    else if (c != '*' && c != '+' && c != ' ') return false;
  }
  return digits >= kMinVisibleDigits;
}

// The payer in "Pay Bill Online from 2547******123 - JOHN DOE Acc. B4": after the last
// "from ", up to " Acc.".
std::string PayerInDetails(const std::string& details) {
  // The search runs on a lower-case copy and the cut on the original, so the name keeps its case.
  // The positions hold only while both have the same length.
  std::string lower = ToLower(details);
  std::size_t from = lower.rfind("from ");
  if (from == std::string::npos) return "";
  std::string payer = details.substr(from + 5);
  std::size_t acc = ToLower(payer).find(" acc.");
  if (acc != std::string::npos) payer.resize(acc);
  return Trim(payer);
}

// Takes everything after the first "acc.": "... JOHN DOE Acc. B4" gives "B4".
std::string AccountInDetails(const std::string& details) {
  std::size_t acc = ToLower(details).find("acc.");
  return acc == std::string::npos ? "" : Trim(details.substr(acc + 4));
}

}  // namespace

std::optional<TOrgStatementHeader> OrgStatementHeaderOf(const std::vector<std::string>& fields) {
  TOrgStatementHeader header;
  // Every line of a statement is asked, so the names are compared where they stand, uncopied.
  const std::pair<std::string_view, int TOrgStatementHeader::*> columns[] = {
      {"receipt no.", &TOrgStatementHeader::receiptNo},
      {"completion time", &TOrgStatementHeader::completionTime},
      {"details", &TOrgStatementHeader::details},
      {"transaction status", &TOrgStatementHeader::status},
      {"paid in", &TOrgStatementHeader::paidIn},
      {"reason type", &TOrgStatementHeader::reasonType},
      {"other party info", &TOrgStatementHeader::otherParty},
      {"linked transaction id", &TOrgStatementHeader::linkedId},
      {"a/c no.", &TOrgStatementHeader::account}};
  // Unknown columns are passed over, and when a name occurs twice the later field wins. The four
  // optional columns may stay -1, which Field reads as blank.
  for (std::size_t f = 0; f < fields.size(); ++f) {
    std::string_view name = TrimmedView(fields[f]);
    for (const auto& [column, member] : columns)
      if (EqualsNoCase(name, column)) {
        header.*member = static_cast<int>(f);
        break;
      }
  }
  if (header.receiptNo >= 0 && header.completionTime >= 0 && header.details >= 0 && header.status >= 0 &&
      header.paidIn >= 0)
    return header;
  return std::nullopt;
}

std::optional<TOrgTransaction> OrgTransactionOf(const std::vector<std::string>& fields,
                                                const TOrgStatementHeader& header) {
  std::string code = ToUpper(Field(fields, header.receiptNo));
  if (code.empty()) return std::nullopt;
  // Details are searched too, since the reason type column may be absent.
  bool reversal = ContainsNoCase(Field(fields, header.reasonType), "reversal") ||
                  ContainsNoCase(Field(fields, header.details), "reversal");
  return TOrgTransaction{std::move(code), reversal};
}

void TOrgReversals::Note(const std::vector<std::string>& fields, const TOrgStatementHeader& header,
                         const TOrgTransaction& transaction) {
  if (!transaction.reversal) return;
  // Both codes are kept because the link can be written on either side: the reversal may name the
  // payment, or the payment the reversal.
  reversalCodes.insert(transaction.code);
  std::string linked = ToUpper(Field(fields, header.linkedId));
  if (!linked.empty()) reversedCodes.insert(linked);
}

bool ReadOrgTransaction(const std::vector<std::string>& fields, const TOrgStatementHeader& header,
                        const TOrgTransaction& t, const TOrgReversals& reversals, TStatementRow& row,
                        std::string& skipReason) {
  std::string status = Field(fields, header.status);
  double paidIn = ParsePaybillAmount(Field(fields, header.paidIn));
  std::string linked = ToUpper(Field(fields, header.linkedId));
  // The order of the tests decides which reason is given. A reversal that failed is reported as
  // not completed, and one with nothing paid in as such.
  if (ToLower(status) != "completed") {
    skipReason = msg::StatementRowNotCompleted(status);
  } else if (!(paidIn > 0) || !IsLedgerAmount(paidIn)) {
    skipReason = msg::kStatementRowNothingPaidIn;
  } else if (t.reversal) {
    skipReason = msg::kStatementRowIsReversal;
  } else if (reversals.reversedCodes.count(t.code) || reversals.reversalCodes.count(linked)) {
    skipReason = msg::kStatementRowReversed;
  } else {
    std::string details = Field(fields, header.details);
    TStatementParty party = ParseStatementParty(Field(fields, header.otherParty));
    // The details text is consulted only when the other party column gave neither phone nor name,
    // so the two sources are never mixed.
    if (party.phone.empty() && party.name.empty()) party = ParseStatementParty(PayerInDetails(details));
    std::string account = Field(fields, header.account);
    if (account.empty()) account = AccountInDetails(details);
    // The row is written only on this path; a line left out leaves it untouched.
    row.code = t.code;
    row.time = NormalizeStatementTime(Field(fields, header.completionTime));
    row.phone = std::move(party.phone);
    row.name = std::move(party.name);
    row.account = std::move(account);
    row.amount = paidIn;
    return true;
  }
  return false;
}

std::string NormalizeStatementTime(std::string_view text) {
  std::string t = Trim(text);
  auto digitsAt = [&t](std::size_t at, std::size_t count) { return at + count <= t.size() && AllDigits(t.substr(at, count)); };
  std::string date, rest;
  // The length is tested before single characters are read. Only the shape is checked, not whether
  // month and day exist.
  if (digitsAt(0, 4) && t.size() >= 10 && t[4] == '-' && t[7] == '-' && digitsAt(5, 2) && digitsAt(8, 2)) {
    date = t.substr(0, 10);
  } else if (digitsAt(0, 2) && t.size() >= 10 && (t[2] == '/' || t[2] == '-') && t[5] == t[2] && digitsAt(3, 2) &&
             digitsAt(6, 4)) {
    // Slashed or dashed dates are read day first: "01/03/2025" becomes "2025-03-01", the first of
    // March.
    date = t.substr(6, 4) + "-" + t.substr(3, 2) + "-" + t.substr(0, 2);
  } else {
    return t;
  }
  rest = Trim(t.substr(10));
  return rest.empty() ? date : date + " " + rest;
}

TStatementParty ParseStatementParty(std::string_view text) {
  std::string t = Trim(text);
  std::size_t dash = t.find(" - ");
  // Splits at the first " - ", so further dashes stay in the name.
  if (dash != std::string::npos) return {StatementPhone(t.substr(0, dash)), Trim(t.substr(dash + 3))};
  if (LooksLikePhone(t)) return {StatementPhone(t), ""};
  return {"", t};
}

bool IsMaskedPhone(std::string_view phone) { return phone.find('*') != std::string_view::npos; }

// For "2547******123" the visible ends are "2547" and "123", so 254712345123 fits and 254712345124
// does not.
bool MaskedPhoneFits(std::string_view mask, std::string_view phone) {
  std::size_t first = mask.find('*');
  std::size_t last = mask.rfind('*');
  if (first == std::string_view::npos) return false;
  std::string_view head = mask.substr(0, first);
  // Digits standing between the first and last star are not compared.
  std::string_view tail = mask.substr(last + 1);
  if (head.size() < kMinVisibleDigits || tail.size() < kMinVisibleDigits) return false;
  // Portals do not show one star per hidden digit, so the lengths need not agree.
  if (phone.size() < head.size() + tail.size()) return false;
  // The length test above keeps one digit from serving both ends: without it "2547" would fit the
  // mask "2547***547".
  return phone.starts_with(head) && phone.ends_with(tail);
}

}  // namespace kodiva
