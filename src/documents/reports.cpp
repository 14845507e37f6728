/*
 * Builds the official landlord reports as HTML fragments and writes them out as standalone pages.
 * The report kind selects a body builder and, separately, a title and document number; letterhead,
 * title bar, body and signature block are then joined in reading order. The brand colour is
 * escaped once at the start and handed down ready to insert, while the helpers here escape the
 * profile texts at the point where they place them. Exporting wraps the same fragment in a page
 * with print styles and signals failure by exception.
 */
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "common/clock.h"
#include "common/text.h"
#include "documents/html_blocks.h"
#include "documents/messages.h"
#include "documents/receipt_formatter.h"
#include "documents/report_bodies.h"

namespace kodiva {

namespace {

// The title goes into the page as markup, so any profile text in it must be escaped beforehand;
// documentNo is plain text that Letterhead escapes.
struct TReportHeading {
  std::string title;  // HTML
  std::string documentNo;
};

// Tests the same kinds as the chain in BuildReportHtml and ends in the same landlord summary for
// an unknown kind. A new kind needs a branch in both places, or its body would appear under the
// summary's title and MRI number.
TReportHeading HeadingFor(const std::string& kind, const TPropertySettings& profile, std::int32_t unitId,
                          int year) {
  const std::string today = NowLocalText("%Y%m%d");
  if (kind == kMriScheduleKind)
    return {docmsg::MriScheduleTitle(year), "MFS-" + std::to_string(year) + "-" + today};
  // Upper-casing comes before escaping so that the entity names HtmlEscape produces are not
  // upper-cased too.
  if (kind == "rentroll")
    return {HtmlEscape(ToUpper(profile.unitPlural)) + " RENT ROLL, DEPOSITS & ARREARS SCHEDULE", "RRL-" + today};
  if (kind == "water") return {"MONTHLY WATER METER READINGS & UTILITY BILLING SCHEDULE", "WTR-" + today};
  if (kind == "unit") {
    char number[64];
    // The precision pads the id with zeros to four digits, and only the year follows, so unit 7 in
    // 2025 gets TNT-0007-2025.
    std::snprintf(number, sizeof number, "TNT-%.4d-%s", static_cast<int>(unitId), NowLocalText("%Y").c_str());
    return {"INDIVIDUAL TENANT RENT, WATER & ARREARS STATEMENT", number};
  }
  if (kind == "expenses") return {"ZIDI EXPENSES, REPAIRS & MOVE-OUT DEPOSIT SETTLEMENTS", "EXP-" + today};
  return {"LANDLORD MONTHLY RENT, ARREARS & KRA 7.5% MRI SUMMARY", "MRI-" + today};
}

// "05 Mar 2025 14:30", with English month names whatever the locale.
std::string PrintedAt() {
  static constexpr const char* kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::time_t now = Now();
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  // tm_mon counts from 0, so it indexes the month table directly, while tm_year counts from 1900
  // and needs the offset.
  std::snprintf(text, sizeof text, "%02d %s %04d %02d:%02d", local.tm_mday, kMonths[local.tm_mon],
                local.tm_year + 1900, local.tm_hour, local.tm_min);
  return text;
}

// The brand colour lands inside style attributes without further treatment, so the caller must
// pass it escaped. The document number and profile lines are escaped here.
std::string Letterhead(const TPropertySettings& profile, const std::string& brand, const std::string& documentNo) {
  auto e = [](std::string_view text) { return HtmlEscape(text); };
  return "<div style=\"display:flex;flex-wrap:wrap;align-items:center;justify-content:space-between;gap:16px;"
         "padding-bottom:14px;border-bottom:3px double " +
         brand +
         "\">"
         "<div style=\"display:flex;align-items:center;gap:14px;min-width:0\">" +
         LogoHtml(profile, 68) +
         "<div style=\"min-width:0\">"
         "<div style=\"font-size:20px;font-weight:900;color:" +
         brand + ";text-transform:uppercase;letter-spacing:0.03em\">" + e(profile.propertyName) +
         "</div>"
         "<div style=\"font-family:Georgia,serif;font-style:italic;font-size:12.5px;color:#475569;margin-top:2px\">" +
         e(profile.tagline) +
         "</div>"
         "<div style=\"font-size:11.5px;color:#64748b;margin-top:3px\">" +
         e(profile.locationLine) + " &nbsp;&middot;&nbsp; " + e(profile.phoneEmail) +
         "</div>"
         "<div style=\"font-size:11.5px;font-weight:700;color:#334155;margin-top:2px\">Landlord KRA PIN: " +
         e(profile.landlordKraPin) + " &nbsp;&middot;&nbsp; " + e(profile.paybillDetails) +
         "</div></div></div>"
         "<div style=\"text-align:right;border:1.5px solid " +
         brand +
         ";border-radius:8px;padding:8px 12px;background:#f8fafc;flex-shrink:0\">"
         "<div style=\"font-size:10px;font-weight:800;letter-spacing:0.08em;color:#64748b\">DOCUMENT NO</div>"
         "<div style=\"font-size:13px;font-weight:900;margin-top:2px\">" +
         e(documentNo) + "</div><div style=\"font-size:10.5px;color:#475569;margin-top:2px\">" + PrintedAt() +
         "</div></div></div>";
}

// Both arguments are inserted unchanged: the title may carry markup and the colour must already be
// escaped.
std::string TitleBar(const std::string& title, const std::string& brand) {
  return "<div style=\"background:#f1f5f9;border-left:5px solid " + brand +
         ";padding:9px 14px;margin:16px 0 6px;font-size:14px;font-weight:900;letter-spacing:0.05em\">" + title +
         "</div>";
}

// Three equal signing columns run from sign3 (prepared) through sign2 (verified) to sign1
// (approved), followed by the stamp in a column sized to its content. The captions are inserted as
// HTML because they carry entities; the titles come from the profile and are escaped.
std::string SignatureBlock(const TPropertySettings& profile) {
  auto column = [](const std::string& title, const char* caption) {
    return "<div style=\"text-align:center\">"
           "<div style=\"height:40px;border-bottom:1.5px solid #334155\"></div>"
           "<div style=\"font-size:12px;font-weight:800;margin-top:6px\">" +
           HtmlEscape(title) + "</div><div style=\"font-size:10.5px;color:#64748b;margin-top:2px\">" + caption +
           "</div></div>";
  };
  return "<div style=\"display:grid;grid-template-columns:1fr 1fr 1fr auto;gap:22px;align-items:end;"
         "margin-top:34px;padding-top:16px;border-top:1.5px solid #cbd5e1\">" +
         column(profile.sign3Title, "Prepared By &middot; Date: ________") +
         column(profile.sign2Title, "Verified By &middot; Date: ________") +
         column(profile.sign1Title, "Approved By &middot; Date: ________") + "<div>" +
         StampSvg(profile, NowLocalText("%Y-%m-%d")) + "</div></div>";
}

}  // namespace

// Reads the settings and summary from the database on each call, then hands over to the overload
// below, where the year is the last argument.
std::string TReceiptFormatter::BuildReportHtml(const std::string& kind, std::int32_t unitId, std::int32_t year) {
  return BuildReportHtml(kind, unitId, db_.LoadSettings(), db_.GetSummary(), year);
}

// Renders from the profile and summary passed in, so the letterhead, title, body and signatures of
// one report share a single set of settings.
std::string TReceiptFormatter::BuildReportHtml(const std::string& kind, std::int32_t unitId,
                                               const TPropertySettings& profile, const TPortfolioSummary& summary,
                                               std::int32_t year) {
  const std::string brand = HtmlEscape(BrandColor(profile));
  // An id below 1 falls back to unit 1, and the same value feeds both the statement body and its
  // document number.
  const std::int32_t statementUnit = unitId < 1 ? 1 : unitId;
  // A year outside 2000 to 9999 means the current one, so passing 0 gives this year's schedule.
  const int scheduleYear = year >= 2000 && year <= 9999 ? year : std::stoi(NowLocalText("%Y"));

  TReportContext context{db_, profile, summary, brand};
  std::string body;
  if (kind == "rentroll") body = RentRollBody(context);
  else if (kind == "water") body = WaterScheduleBody(context);
  else if (kind == "unit") body = TenantStatementBody(context, statementUnit);
  else if (kind == "expenses") body = ExpensesBody(context);
  else if (kind == kMriScheduleKind) body = MriScheduleBody(context, scheduleYear);
  else body = MriSummaryBody(context);

  const TReportHeading heading = HeadingFor(kind, profile, statementUnit, scheduleYear);
  return "<div class=\"jr-paper\" style=\"background:#ffffff;color:#0f172a;padding:36px 42px;"
         "border:1px solid #cbd5e1;border-radius:12px;font-family:sans-serif;width:100%;max-width:940px;"
         "box-sizing:border-box;margin:0 auto;box-shadow:0 12px 32px rgba(15,23,42,0.10)\">" +
         Letterhead(profile, brand, heading.documentNo) + TitleBar(heading.title, brand) + body +
         SignatureBlock(profile) + "</div>";
}

bool TReceiptFormatter::ExportReportFile(const std::string& kind, const std::string& path, std::int32_t unitId,
                                         std::int32_t year) {
  // A bare file name has an empty parent path; making the path absolute first gives
  // create_directories a real folder to work on.
  std::filesystem::path target = std::filesystem::absolute(path);
  std::filesystem::create_directories(target.parent_path());
  // The fragment is built before the file is opened, because opening truncates: a report that
  // fails to build leaves an existing file untouched.
  const std::string fragment = BuildReportHtml(kind, unitId, year);

  std::ofstream file(target, std::ios::binary | std::ios::trunc);
  if (!file) throw std::runtime_error("Cannot write " + target.string());
  // The print rules need !important because the fragment sets its shadow, border and maximum width
  // inline, and inline styles would otherwise win.
  file << "<!doctype html><html><head><meta charset=\"utf-8\">\n"
       << "<title>Official Property & Landlord Report</title>\n"
       << "<style>@page{size:A4;margin:14mm}body{background:#f1f5f9;margin:0;padding:24px}\n"
       << "@media print{body{background:#fff;padding:0}.jr-paper{box-shadow:none!important;border:none!important;"
          "max-width:100%!important}}</style>\n"
       << "</head><body>" << fragment << "</body></html>\n";
  // Closing flushes the buffered text, so a late write error such as a full disk shows up only in
  // the check after it.
  file.close();
  if (!file) throw std::runtime_error("Cannot write " + target.string());
  return true;
}

}  // namespace kodiva
