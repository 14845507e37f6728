/*
 * Checks a request's texts against a constant table of keys and limits, and returns the refusal
 * for the first one that is too long. Only the top level of the body is looked at, and a key
 * absent from the table passes at any length.
 */
#include "api/text_limits.h"

#include <string_view>

#include "api/messages.h"
#include "documents/utf8_chars.h"

namespace kodiva {

namespace {

struct TTextLimit {
  std::string_view key;
  std::size_t limit;
  const char* what;  // as the refusal names it
};

// Keys mean the same on every ledger route, in both spellings a route accepts. The logo is
// an image and is bounded by the request size instead.
constexpr TTextLimit kLimits[] = {
    {"unitCode", kCodeLimit, "house or unit code"},
    {"houseCode", kCodeLimit, "house code"},
    {"house_code", kCodeLimit, "house code"},
    {"mpesaCode", kCodeLimit, "M-Pesa code"},
    {"receiptNo", kCodeLimit, "receipt number"},
    {"billingMonth", kCodeLimit, "billing month"},
    {"expenseDate", kCodeLimit, "expense date"},
    {"expense_date", kCodeLimit, "expense date"},
    {"settleDate", kCodeLimit, "settlement date"},
    {"settle_date", kCodeLimit, "settlement date"},
    {"tenantPhone", kCodeLimit, "tenant phone"},
    {"landlordKraPin", kCodeLimit, "KRA PIN"},
    {"brandColor", kCodeLimit, "brand colour"},
    {"propertyType", kCodeLimit, "property type"},
    {"kind", kCodeLimit, "report kind"},
    {"tenantName", kNameLimit, "tenant name"},
    {"tenant_name", kNameLimit, "tenant name"},
    {"category", kNameLimit, "category"},
    {"payee", kNameLimit, "payee"},
    {"paymentMode", kNameLimit, "payment method"},
    {"payment_mode", kNameLimit, "payment method"},
    {"propertyName", kNameLimit, "property name"},
    {"phoneEmail", kNameLimit, "phone and e-mail line"},
    {"unitSingular", kNameLimit, "word for one unit"},
    {"unitPlural", kNameLimit, "word for many units"},
    {"serviceLabel", kNameLimit, "service charge name"},
    {"sign1Title", kNameLimit, "first signature title"},
    {"sign2Title", kNameLimit, "second signature title"},
    {"sign3Title", kNameLimit, "third signature title"},
    {"notes", kNoteLimit, "notes"},
    {"tagline", kNoteLimit, "tagline"},
    {"locationLine", kNoteLimit, "location line"},
    {"paybillDetails", kNoteLimit, "Paybill details"},
    {"receiptNote", kNoteLimit, "receipt note"},
};

}  // namespace

// "First" follows the table, not the request: when notes and tenantName are both too long,
// tenantName is named because its row comes earlier.
std::optional<std::string> OverlongText(const nlohmann::ordered_json& body) {
  if (!body.is_object()) return std::nullopt;
  for (const TTextLimit& rule : kLimits) {
    auto it = body.find(rule.key);
    // An absent key or a value of another type is skipped; get_ref to a string would throw on a
    // number or null.
    if (it == body.end() || !it->is_string()) continue;
    // Counts characters, not bytes, so accented letters do not use up the limit faster. The limit
    // itself still fits: a code of 40 passes, one of 41 is refused.
    if (CharCount(it->get_ref<const std::string&>()) > rule.limit) return msg::TextTooLong(rule.what, rule.limit);
  }
  return std::nullopt;
}

}  // namespace kodiva
