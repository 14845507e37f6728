/*
 * Builds the bodies and header lines for Paystack and PayPal, reads their replies and writes the
 * reply texts for the browser. The gateways pass raw reply text in and get back plain structs or
 * optionals, so malformed JSON ends as an empty result or a fallback instead of an exception.
 * Amounts go to Paystack as whole minor units from MinorUnits and to PayPal as two-decimal text
 * from UsdAmountText. Text placed in hand-built JSON passes through Quoted, while reply amounts go
 * in bare as numbers.
 */
#include "suite/payments/payment_requests.h"

#include <charconv>
#include <cmath>

#include "api/json_reply.h"
#include "api/json_text_writer.h"
#include "common/base64.h"
#include "common/json_read.h"
#include "common/text.h"
#include "documents/number_text.h"
#include "ledger/amount_limits.h"
#include "suite/payments/messages.h"

namespace kodiva {

namespace {

using Json = nlohmann::ordered_json;

// Parses without exceptions. Broken text, arrays and scalars all come back as a null value, so
// callers need one is_object or contains test.
Json ParseObject(const std::string& text) {
  Json parsed = Json::parse(text, nullptr, false);
  return parsed.is_object() ? parsed : Json();
}

// Adds the surrounding quotes itself, so the raw text around a call must not contain them.
std::string Quoted(const std::string& text) { return "\"" + JsonStringInside(text) + "\""; }

}  // namespace

// Works on decimal digits instead of multiplying by 100. For 2.675 the digits give 267 with "5"
// left over, a tie on an odd number, so 268; 2.665 gives 266, already even, and stays. The amount
// should have passed IsPayableAmount first, because the digits are gathered in a 64-bit integer.
std::int64_t MinorUnits(double amount) {
  if (!std::isfinite(amount)) return 0;
  // The shortest decimal text that reads back as this double: the amount as it was written.
  char buffer[400];
  // Fixed notation keeps exponents out of the digit loops below. The largest double has 309 digits
  // before the point, so the buffer has room. The sign is dropped here and put back at the return.
  auto written = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(amount), std::chars_format::fixed);
  if (written.ec != std::errc()) return 0;
  std::string_view text(buffer, static_cast<std::size_t>(written.ptr - buffer));
  std::size_t point = text.find('.');
  std::string_view whole = text.substr(0, point);
  std::string_view fraction = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
  std::int64_t units = 0;
  for (char c : whole) units = units * 10 + (c - '0');
  // Takes exactly two decimals and pads with zeros: 7.5 becomes 750 and 12 becomes 1200.
  for (std::size_t i = 0; i < 2; ++i) units = units * 10 + (i < fraction.size() ? fraction[i] - '0' : 0);
  std::string_view rest = fraction.size() > 2 ? fraction.substr(2) : std::string_view();
  if (!rest.empty()) {
    // What follows the second decimal decides the rounding: "501" is above half, a lone "5" is a
    // tie, and "49" is dropped.
    bool aboveHalf = rest[0] > '5' || (rest[0] == '5' && rest.find_first_not_of('0', 1) != std::string_view::npos);
    bool tie = rest[0] == '5' && !aboveHalf;
    if (aboveHalf || (tie && units % 2 == 1)) ++units;
  }
  return amount < 0 ? -units : units;
}

std::string UsdAmountText(double amount) { return FixedDecimals(amount, 2); }

// NaN fails the first comparison, so it is refused together with zero and negative amounts.
bool IsPayableAmount(double amount) { return amount > 0 && IsLedgerAmount(amount); }

std::string PaystackReference(const std::string& localTimeStamp, int number) {
  return "MERCH_" + localTimeStamp + "_" + std::to_string(number);
}

std::string PaystackChargeBody(const PaystackCharge& charge) {
  return DumpJson(Json{{"email", charge.email},
                       {"amount", charge.minorUnits},
                       {"currency", charge.currency},
                       {"reference", charge.reference},
                       {"mobile_money", {{"phone", charge.phone}, {"provider", "mpesa"}}},
                       {"metadata", {{"description", charge.description}, {"app_slug", charge.appSlug}}}});
}

std::string PaystackCheckoutBody(const PaystackCharge& charge) {
  return DumpJson(Json{{"email", charge.email},
                       {"amount", charge.minorUnits},
                       {"currency", charge.currency},
                       {"reference", charge.reference}});
}

// PayPal takes the amount's value as a JSON string, so 12.5 dollars must arrive here as 12.50 and
// is quoted like the description.
std::string PayPalOrderBody(const std::string& description, const std::string& usdAmountText) {
  return R"({"intent":"CAPTURE","purchase_units":[{"description":)" + Quoted(description) +
         R"(,"amount":{"currency_code":"USD","value":)" + Quoted(usdAmountText) +
         R"(}}],"application_context":{"shipping_preference":"NO_SHIPPING","user_action":"PAY_NOW"}})";
}

std::string PayPalBasicAuthorization(const std::string& clientId, const std::string& secret) {
  std::string encoded = Base64Encode(clientId + ":" + secret);
  // A line break left in the encoded text would end the header line early and cut off the
  // credentials.
  std::erase(encoded, '\r');
  std::erase(encoded, '\n');
  return "Authorization: Basic " + encoded;
}

std::string BearerAuthorization(const std::string& token) { return "Authorization: Bearer " + token; }

bool PaystackAccepted(const std::string& replyBody) {
  Json reply = ParseObject(replyBody);
  // Compares with the boolean itself, so the string "true" or the number 1 does not count as
  // accepted.
  return reply.is_object() && reply.contains("status") && reply["status"] == true;
}

std::optional<std::string> PaystackAuthorizationUrl(const std::string& replyBody) {
  if (!PaystackAccepted(replyBody)) return std::nullopt;
  Json reply = ParseObject(replyBody);
  const Json* data = reply.contains("data") ? &reply["data"] : nullptr;
  if (!data || !data->is_object()) return std::nullopt;
  auto url = data->find("authorization_url");
  if (url == data->end() || !url->is_string()) return std::nullopt;
  return url->get<std::string>();
}

std::optional<PaystackVerification> ReadPaystackVerification(const std::string& replyBody) {
  Json reply = ParseObject(replyBody);
  if (!reply.is_object() || !reply.contains("data") || !reply["data"].is_object()) return std::nullopt;
  JsonBody data(reply["data"]);
  PaystackVerification verification;
  verification.status = ToLower(data.Text("status", "pending"));
  // A reply without a status reads as "pending" and is therefore unpaid; "success" is the one
  // status that counts as paid.
  verification.paid = verification.status == "success";
  // Paystack reports minor units: 250000 becomes 2500.00 in the major unit that receipts and
  // replies use.
  verification.amount = data.Number("amount", 0) / 100;
  verification.currency = ToUpper(Trim(data.Text("currency", "")));
  verification.gatewayResponse = data.Text("gateway_response", "");
  return verification;
}

// Separates text that is not JSON (Unreadable) from valid JSON without a usable token, such as an
// error object (Rejected). An Unreadable reply leaves the caller's token as it was, while a
// Rejected one empties it.
PayPalTokenReply ReadPayPalToken(const std::string& replyBody, std::string& token) {
  Json reply = Json::parse(replyBody, nullptr, false);
  if (reply.is_discarded()) return PayPalTokenReply::Unreadable;
  token = reply.is_object() ? JsonBody(reply).Text("access_token", "") : "";
  return token.empty() ? PayPalTokenReply::Rejected : PayPalTokenReply::Granted;
}

std::optional<PayPalApproval> ReadPayPalApproval(const std::string& replyBody) {
  Json reply = ParseObject(replyBody);
  if (!reply.is_object()) return std::nullopt;
  PayPalApproval approval;
  approval.orderId = JsonBody(reply).Text("id", "");
  if (reply.contains("links") && reply["links"].is_array()) {
    for (const Json& link : reply["links"]) {
      if (!link.is_object() || JsonBody(link).Text("rel", "") != "approve") continue;
      approval.approveUrl = JsonBody(link).Text("href", "");
      // The first "approve" link decides; if its href is empty, the whole approval is treated as
      // absent.
      break;
    }
  }
  if (approval.orderId.empty() || approval.approveUrl.empty()) return std::nullopt;
  return approval;
}

// The fallback is returned unchanged when the reply is not an object, so callers pass it in upper
// case to match the statuses they compare with.
std::string PayPalOrderStatus(const std::string& replyBody, const std::string& fallback) {
  Json reply = ParseObject(replyBody);
  if (!reply.is_object()) return fallback;
  return ToUpper(JsonBody(reply).Text("status", fallback));
}

std::string WithoutSecrets(std::string text, const std::vector<std::string>& secrets) {
  for (const std::string& secret : secrets) {
    // An empty secret would be found at the same position again and again while erasing nothing,
    // and the loop would not end.
    if (secret.empty()) continue;
    for (std::size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at))
      text.erase(at, secret.size());
  }
  return text;
}

std::string StkPromptReplyText(const std::string& reference, const std::string& phone, double amount) {
  return R"({"ok":true,"reference":)" + Quoted(reference) + R"(,"phone":)" + Quoted(phone) + R"(,"amount":)" +
         FixedDecimals(amount, 2) + R"(,"message":)" + Quoted(payments_msg::StkPromptSent(phone)) + "}";
}

std::string CheckoutReplyText(const std::string& reference, const std::string& authorizationUrl) {
  return R"({"ok":true,"fallback_checkout":true,"reference":)" + Quoted(reference) + R"(,"authorization_url":)" +
         Quoted(authorizationUrl) + R"(,"message":)" + Quoted(payments_msg::kCheckoutReady) + "}";
}

std::string PaystackVerifyReplyText(const PaystackVerification& verification, const std::string& reference) {
  return R"({"ok":true,"paid":)" + std::string(verification.paid ? "true" : "false") + R"(,"status":)" +
         Quoted(verification.status) + R"(,"reference":)" + Quoted(reference) + R"(,"amount":)" +
         FixedDecimals(verification.amount, 2) + R"(,"gateway_response":)" + Quoted(verification.gatewayResponse) +
         "}";
}

std::string PayPalCreatedReplyText(const PayPalApproval& approval, double amountUsd) {
  // One text serves both the JSON number and the message, so the two cannot show different
  // amounts.
  std::string amount = UsdAmountText(amountUsd);
  return R"({"ok":true,"orderId":)" + Quoted(approval.orderId) + R"(,"approve_url":)" + Quoted(approval.approveUrl) +
         R"(,"amountUsd":)" + amount + R"(,"message":)" + Quoted(payments_msg::PayPalCheckoutOpened(amount)) + "}";
}

// Expects the status in upper case, as PayPalOrderStatus returns it: "completed" would be reported
// as unpaid. The browser receives it in lower case, like Paystack's.
std::string PayPalVerifyReplyText(const std::string& status, const std::string& orderId) {
  return R"({"ok":true,"paid":)" + std::string(status == "COMPLETED" ? "true" : "false") + R"(,"status":)" +
         Quoted(ToLower(status)) + R"(,"reference":)" + Quoted(orderId) + "}";
}

std::string PendingReplyText() { return R"({"ok":true,"paid":false,"status":"pending"})"; }

std::string UnpaidRefusalText(const std::string& error) {
  return R"({"ok":false,"paid":false,"error":)" + Quoted(error) + "}";
}

}  // namespace kodiva
