/*
 * Turns one stored rent receipt and the property's profile into a single HTML fragment with inline
 * styles. OfficialReceiptHtml builds the sections one by one as strings, header, status grid,
 * allocation table, words and footer, and joins them in that order inside the paper frame. Amounts
 * are taken from the record as stored and are not added up again. Div and AllocationRow supply the
 * markup, but they differ on escaping: AllocationRow escapes its label, while Div expects content
 * that is already HTML.
 */
#include "documents/official_receipt.h"

#include "documents/account_status.h"
#include "documents/html_blocks.h"
#include "documents/number_text.h"
#include "documents/utf8_chars.h"
#include "ledger/money.h"

namespace kodiva {

namespace {

// Neither argument is escaped, which is what lets one Div be nested in another. Plain text from
// the receipt or the profile has to be escaped before it is passed in.
std::string Div(const std::string& style, const std::string& content) {
  return "<div style=\"" + style + "\">" + content + "</div>";
}

}  // namespace

void AllocationRow(TAllocationRows& table, std::string_view label, double amount) {
  // Written as a negated comparison so that NaN is turned away along with zero and negative
  // amounts. The return comes before the counter moves, so numbering has no gaps: rent and a
  // deposit without utilities are rows 1 and 2.
  if (!(amount > 0)) return;
  ++table.counter;
  table.rows += "<tr>"
                "<td style=\"padding:8px 10px;border:1px solid #cbd5e1;width:38px;text-align:center;color:#64748b\">" +
                std::to_string(table.counter) +
                "</td>"
                "<td style=\"padding:8px 10px;border:1px solid #cbd5e1;font-weight:700;color:#0f172a\">" +
                HtmlEscape(label) +
                "</td>"
                "<td style=\"padding:8px 10px;border:1px solid #cbd5e1;text-align:right;font-family:monospace;"
                "font-size:13.5px;font-weight:700;color:#0f172a;white-space:nowrap\">" +
                AmountText(amount) + "</td></tr>";
}

std::string OfficialReceiptHtml(const TRentReceiptRecord& receipt, const TPropertySettings& profile) {
  // The brand color is escaped once here because it is pasted into many style attributes below.
  const std::string b = HtmlEscape(BrandColor(profile));
  auto e = [](std::string_view text) { return HtmlEscape(text); };

  TAllocationRows allocation;
  AllocationRow(allocation, "Monthly Rent Payment", receipt.rent_paid_kes);
  // The ampersand and the service label stay plain, since AllocationRow escapes the whole label;
  // escaping here as well would show entity codes to the reader.
  AllocationRow(allocation, "Water & " + profile.serviceLabel, receipt.utility_paid_kes);
  AllocationRow(allocation, "Refundable Security Deposit", receipt.deposit_paid_kes);

  // The status follows the balance recorded on the receipt, so printing an old receipt again shows
  // the account as it stood after that payment, not the unit's balance today.
  const TAccountStatus status = AccountStatusOf(receipt.balance_after_kes);

  std::string identity =
      Div("font-family:sans-serif;font-size:18px;font-weight:900;letter-spacing:0.03em;color:" + b +
              ";text-transform:uppercase",
          e(profile.propertyName)) +
      Div("font-style:italic;font-size:12px;color:#475569;margin-top:2px", e(profile.tagline)) +
      Div("font-family:sans-serif;font-size:11px;color:#64748b;margin-top:3px",
          e(profile.locationLine) + " &nbsp;&middot;&nbsp; " + e(profile.phoneEmail)) +
      Div("font-family:sans-serif;font-size:11px;font-weight:700;color:#334155;margin-top:2px",
          e(profile.paybillDetails));

  // Sixteen characters are enough for a date with hours and minutes: "2025-02-20 14:30:55" would
  // be cut to "2025-02-20 14:30".
  std::string receiptBox =
      Div("text-align:right;font-family:sans-serif;border:1.5px solid " + b +
              ";border-radius:8px;padding:8px 12px;background:#f8fafc;flex-shrink:0",
          Div("font-size:10px;font-weight:800;letter-spacing:0.08em;color:" + b, "OFFICIAL RENT RECEIPT") +
              Div("font-size:15px;font-weight:900;color:#0f172a;margin-top:2px", e(receipt.receipt_no)) +
              Div("font-size:10.5px;color:#475569;margin-top:2px", e(FirstChars(receipt.created_at, 16))));

  // A flex item normally refuses to shrink below its content. The min-width of 0 on the logo group
  // and on the identity block lifts that, so a long property name can wrap, while flex-shrink:0
  // keeps the receipt box at its full size.
  std::string header = Div(
      "display:flex;flex-wrap:wrap;align-items:center;justify-content:space-between;gap:16px;padding-bottom:14px;"
      "border-bottom:3px double " +
          b,
      Div("display:flex;align-items:center;gap:14px;min-width:0",
          LogoHtml(profile, 64) + Div("min-width:0", identity)) +
          receiptBox);

  // From here on payment holds HTML, not plain text, because the code is wrapped in a span. Each
  // part is therefore escaped as it is added, and the grid below inserts the result unchanged.
  // Without a code the dash is left out too.
  std::string payment = e(receipt.payment_mode);
  if (!receipt.mpesa_code.empty())
    payment += " &mdash; <span style=\"font-family:monospace\">" + e(receipt.mpesa_code) + "</span>";

  const std::string captionStyle = "color:#64748b;font-size:10.5px;font-weight:700;text-transform:uppercase";
  // The two bare div elements are the two columns of the grid. The second caption spells its
  // ampersand as an entity because Div does not escape content.
  std::string infoGrid = Div(
      "display:grid;grid-template-columns:1fr 1fr;gap:12px;margin:16px 0;padding:12px 16px;background:#f8fafc;"
      "border:1px solid #e2e8f0;border-radius:8px;font-family:sans-serif;font-size:12.5px",
      "<div>" + Div(captionStyle, "Received From Tenant") +
          Div("font-size:14px;font-weight:800;color:#0f172a;margin-top:2px", e(receipt.tenant_name)) +
          Div("color:#334155;margin-top:3px", "<b>" + e(profile.unitSingular) + ":</b> <span style=\"font-weight:800;color:" +
                                                   b + "\">" + e(receipt.unit_code) + "</span>") +
          "</div>"
          "<div>" +
          Div(captionStyle, "Payment &amp; Account Status") +
          Div("color:#0f172a;font-weight:700;margin-top:2px", payment) +
          Div("margin-top:4px;font-weight:800;color:" + status.htmlColor, e(status.htmlText)) + "</div>");

  // The footer prints the stored total, not a sum of the rows above it. When no part is positive
  // the body is empty and the total still appears. Its label spans two columns, the number and the
  // allocation, so that the amount lines up with the third.
  std::string table =
      "<div class=\"jr-table-wrap\" style=\"width:100%;max-width:100%;overflow-x:auto\">"
      "<table style=\"width:100%;border-collapse:collapse;font-family:sans-serif;font-size:12.5px;margin:12px 0\">"
      "<thead><tr style=\"background:" +
      b +
      ";color:#ffffff\">"
      "<th style=\"padding:8px 10px;text-align:center;width:38px;color:#ffffff\">#</th>"
      "<th style=\"padding:8px 10px;text-align:left;color:#ffffff\">Payment Allocation</th>"
      "<th style=\"padding:8px 10px;text-align:right;width:160px;color:#ffffff;white-space:nowrap\">Amount (KES)</th>"
      "</tr></thead>"
      "<tbody>" +
      allocation.rows +
      "</tbody>"
      "<tfoot><tr style=\"background:#f1f5f9;border:1.5px solid #94a3b8\">"
      "<td colspan=\"2\" style=\"padding:10px;font-weight:900;font-size:13px;color:#0f172a\">TOTAL AMOUNT RECEIVED</td>"
      "<td style=\"padding:10px;text-align:right;font-family:monospace;font-size:15px;font-weight:900;color:" +
      b + ";white-space:nowrap\">" + e(FormatKES(receipt.total_paid_kes)) + "</td></tr></tfoot></table></div>";

  // The words are made from the same total as the table footer, so the two describe one figure.
  std::string words = "<b>Amount in Words:</b> <i>" + e(AmountInWords(receipt.total_paid_kes)) + "</i>";
  if (!receipt.notes.empty())
    words += Div("margin-top:4px;color:#475569", "<b>Reference / Note:</b> " + e(receipt.notes));
  // The box is wrapped around words last, after the optional note was appended, so that the note
  // lands inside it.
  words = Div("padding:9px 14px;background:#fefce8;border-left:4px solid #d97706;font-family:sans-serif;"
              "font-size:12px;margin:12px 0",
              words);

  // Three blocks share the row: bars drawn from the receipt number with the note beneath, the
  // stamp, which takes the receipt's own creation time, and the signature. The empty Div 36px high
  // with a bottom border is the space and line to sign on.
  std::string footer = Div(
      "display:flex;flex-wrap:wrap;align-items:flex-end;justify-content:space-between;gap:16px;margin-top:18px;"
      "padding-top:12px;border-top:1px dashed #cbd5e1;font-family:sans-serif",
      "<div>" + BarcodeSvg(receipt.receipt_no) +
          Div("font-size:10px;color:#64748b;margin-top:4px;max-width:290px", e(profile.receiptNote)) + "</div>" +
          "<div>" + StampSvg(profile, receipt.created_at) + "</div>" +
          Div("text-align:center;min-width:175px",
              Div("border-bottom:1.5px solid #334155;height:36px;margin-bottom:6px", "") +
                  Div("font-size:11.5px;font-weight:800;color:#0f172a", e(profile.sign3Title)) +
                  Div("font-size:10px;color:#64748b", "Authorized Signatory")));

  // With border-box sizing the padding and border count towards the 780px limit, so the paper does
  // not grow wider than that or spill out of a narrower container.
  return "<div class=\"jr-paper\" style=\"background:#ffffff;color:#0f172a;padding:30px 34px;border-radius:12px;"
         "border:1px solid #cbd5e1;font-family:Georgia,serif;width:100%;max-width:780px;box-sizing:border-box;"
         "overflow:hidden;margin:0 auto;box-shadow:0 12px 32px rgba(15,23,42,0.10)\">" +
         header + infoGrid + table + words + footer + "</div>";
}

}  // namespace kodiva
