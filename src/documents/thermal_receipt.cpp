/*
 * Composes the rent receipt as plain text from top to bottom: property header, receipt details,
 * amounts, words and notes, then a signature line. Each part ends with its own line break, so the
 * parts can simply be appended. Amounts are set flush right by AmountLine, which moves to further
 * lines when label and figure do not fit together.
 */
#include "documents/thermal_receipt.h"

#include <string>
#include <vector>

#include "common/text.h"
#include "documents/account_status.h"
#include "documents/number_text.h"
#include "documents/text_layout.h"
#include "documents/utf8_chars.h"
#include "ledger/money.h"

namespace kodiva {

namespace {

constexpr int kAmountGap = 2;  // at least two spaces between a label and its amount
// Together with ": " the title fills at most 26 columns, so at least 16 remain for the signature
// underscores and the unsigned subtraction cannot wrap around.
constexpr std::size_t kSignatureTitleLimit = 24;

std::string Rule(char c) { return std::string(kReceiptWidth, c) + kLineBreak; }

// Collects only text that ends in a line break, which holds for each line WrapText returns; the
// step of 2 is the length of CR LF.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find(kLineBreak, start)) != std::string::npos; start = end + 2)
    lines.push_back(text.substr(start, end - start));
  return lines;
}

// The text flush right on its own lines; a figure wider than the roll continues on the next
// line, so no line is ever wider than the paper.
std::string RightAligned(const std::string& text) {
  const auto width = static_cast<std::size_t>(kReceiptWidth);
  std::string out;
  for (std::size_t start = 0; start < text.size(); start += width) {
    std::string piece = text.substr(start, width);
    out += std::string(width - piece.size(), ' ') + piece + kLineBreak;
  }
  return out;
}

}  // namespace

std::string AmountLine(std::string_view label, double amount) {
  const std::string amt = AmountText(amount);
  const int amtWidth = static_cast<int>(amt.size());
  const std::string lbl = Trim(label);
  // The label must leave room for its two-space margin, the gap and the amount: beside "25,000.00"
  // it may have 42 - 2 - 2 - 9 = 29 characters.
  if (static_cast<int>(CharCount(lbl)) <= kReceiptWidth - 2 - kAmountGap - amtWidth)
    return PadRight("  " + lbl, kReceiptWidth - amtWidth) + amt + kLineBreak;

  // WrapText trims the two leading spaces, so a wrapped label starts at the margin and its later
  // lines are indented by 4.
  std::vector<std::string> lines = SplitLines(WrapText("  " + lbl, 4));
  std::string out;
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) out += lines[i] + kLineBreak;
  const std::string last = lines.empty() ? std::string() : lines.back();
  // A 30-character label fails the first test beside a 9-character amount but fits here, as 30 + 9
  // + 2 = 41. At 35 characters the sum is 46, and the amount moves to its own line.
  if (static_cast<int>(CharCount(last)) + amtWidth + kAmountGap <= kReceiptWidth)
    return out + PadRight(last, kReceiptWidth - amtWidth) + amt + kLineBreak;
  return out + last + kLineBreak + RightAligned(amt);
}

std::string ThermalReceipt(const TRentReceiptRecord& receipt, const TPropertySettings& profile) {
  std::string out = Rule('=');
  out += CenterText(ToUpper(profile.propertyName));
  out += CenterText(profile.locationLine);
  out += CenterText(profile.phoneEmail);
  out += CenterText(profile.paybillDetails);
  out += Rule('=');

  out += LabelLine("RENT RECEIPT NO", receipt.receipt_no);
  out += LabelLine("Date & Time", receipt.created_at);
  out += LabelLine(profile.unitSingular, receipt.unit_code);
  out += LabelLine("Tenant Name", receipt.tenant_name);
  out += LabelLine("Payment Method", receipt.payment_mode);
  if (!receipt.mpesa_code.empty()) out += LabelLine("M-Pesa Code", receipt.mpesa_code);

  out += Rule('-');
  out += std::string("  PAYMENT BREAKDOWN            AMOUNT KES ") + kLineBreak;
  out += Rule('-');
  // Parts with nothing paid are left out, while the total below is always printed and comes from
  // the record, not from adding up these rows.
  if (receipt.rent_paid_kes > 0) out += AmountLine("Monthly Rent", receipt.rent_paid_kes);
  if (receipt.utility_paid_kes > 0) out += AmountLine("Water & " + profile.serviceLabel, receipt.utility_paid_kes);
  if (receipt.deposit_paid_kes > 0) out += AmountLine("Security Deposit", receipt.deposit_paid_kes);

  out += Rule('-');
  out += AmountLine("TOTAL RECEIVED (KES)", receipt.total_paid_kes);
  TAccountStatus status = AccountStatusOf(receipt.balance_after_kes);
  out += AmountLine(status.thermalLabel, status.thermalAmount);
  out += Rule('=');

  out += WrapText("In Words: " + AmountInWords(receipt.total_paid_kes), 2);
  if (!receipt.notes.empty()) out += WrapText("Note: " + receipt.notes, 6);

  out += Rule('-');
  out += WrapText(profile.receiptNote, 0);
  out += Rule('-');

  std::string sig = FirstChars(Trim(profile.sign3Title), kSignatureTitleLimit) + ": ";
  out += sig + std::string(static_cast<std::size_t>(kReceiptWidth) - CharCount(sig), '_') + kLineBreak;
  return out;
}

}  // namespace kodiva
