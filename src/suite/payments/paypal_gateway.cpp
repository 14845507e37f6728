/*
 * Creates PayPal orders and follows them to completion. StartPayPalPayment and CheckPayPalOrder
 * both fetch a fresh access token first and reuse the base address returned with it, so token and
 * order stay in the same environment. The customer approves the order in the browser, and a later
 * check captures it. CheckPayPalOrder serves both the browser's poll and the receipt code, so
 * either can trigger the capture.
 */
#include "suite/payments/paypal_gateway.h"

#include "common/json_read.h"
#include "common/text.h"
#include "platform/http_client.h"
#include "suite/kestro_manager.h"
#include "suite/open_url.h"
#include "suite/payments/messages.h"
#include "suite/payments/payment_requests.h"
#include "suite/suite_reply.h"
#include "suite/suite_router.h"
#include "suite/suite_text.h"

namespace kodiva {

namespace {

constexpr const char* kJson = "application/json";

}  // namespace

PayPalToken PayPalAccessToken(const std::string& clientId, const std::string& secret, const std::string& mode) {
  PayPalToken result;
  // The mode is normalised here again because it arrives as a plain string. A value other than
  // "sandbox", even a misspelt one, selects the live service.
  result.base = PaymentServiceBase(ToLower(Trim(mode)) == "sandbox" ? PaymentService::PayPalSandbox
                                                                    : PaymentService::PayPalLive);
  HttpResult reply = HttpRequest("POST", result.base + "/v1/oauth2/token", "grant_type=client_credentials",
                                 "application/x-www-form-urlencoded", kJson,
                                 {PayPalBasicAuthorization(clientId, secret)});
  if (!reply.ok) {
    result.error = payments_msg::kPayPalUnreachable;
    return result;
  }
  switch (ReadPayPalToken(reply.body, result.token)) {
    case PayPalTokenReply::Unreadable:
      result.error = payments_msg::kPayPalInvalidToken;
      break;
    case PayPalTokenReply::Rejected:
      result.error = payments_msg::kPayPalRejectedCredentials;
      break;
    case PayPalTokenReply::Granted:
      result.ok = true;
      break;
  }
  return result;
}

SuiteReply StartPayPalPayment(TKestroManager& manager, const ordered_json& bodyObject) {
  JsonBody body(bodyObject);
  double amount = body.Number("amountUsd", 0);
  std::string description = Trim(body.Text("description", manager.AppName() + payments_msg::kCustomerPaymentSuffix));
  // Written as a negation so that NaN is refused too. The IsPayableAmount test after it then fails
  // just for amounts that are too large, which get their own message.
  if (!(amount > 0)) return RefusalReply(payments_msg::kEnterUsdAmount, 422);
  if (!IsPayableAmount(amount)) return RefusalReply(payments_msg::kAmountTooLarge, 422);

  MerchantSettings settings = LoadMerchantSettings(manager);
  if (!settings.PayPalConfigured()) return RefusalReply(payments_msg::kPayPalCredentialsMissing, 422);
  PayPalToken token = PayPalAccessToken(settings.paypalClientId, settings.paypalClientSecret, settings.paypalMode);
  if (!token.ok) return RefusalReply(token.error, 502);

  HttpResult order = HttpRequest("POST", token.base + "/v2/checkout/orders",
                                 PayPalOrderBody(description, UsdAmountText(amount)), kJson, kJson,
                                 {BearerAuthorization(token.token)});
  if (!order.ok) return RefusalReply(payments_msg::kPayPalOrderFailed, 502);
  std::optional<PayPalApproval> approval = ReadPayPalApproval(order.body);
  if (!approval) return RefusalReply(payments_msg::kPayPalNoApprovalLink, 502);
  // Cleaned before the link is opened or returned, so a reply that echoes a stored secret does not
  // carry it further.
  approval->orderId = WithoutSecrets(approval->orderId, settings.Secrets());
  approval->approveUrl = WithoutSecrets(approval->approveUrl, settings.Secrets());
  if (body.Flag("openBrowser", false)) OpenBrowserUrl(approval->approveUrl);
  return JsonTextReply(PayPalCreatedReplyText(*approval, amount));
}

// Reads the order, captures it if the customer has approved it, and reports the resulting status.
// Calling it again after a capture is harmless to the flow: a COMPLETED order skips the capture
// step.
PayPalOrderCheck CheckPayPalOrder(const MerchantSettings& settings, const std::string& orderId) {
  PayPalOrderCheck check;
  PayPalToken token = PayPalAccessToken(settings.paypalClientId, settings.paypalClientSecret, settings.paypalMode);
  if (!token.ok) {
    check.error = token.error;
    return check;
  }
  // Encoding keeps an id with a slash or question mark inside one path segment. The capture
  // address is built from the same text.
  const std::string orderUrl = token.base + "/v2/checkout/orders/" + UrlEncode(orderId);
  const std::vector<std::string> bearer = {BearerAuthorization(token.token)};
  HttpResult order = HttpRequest("GET", orderUrl, "", "", kJson, bearer);
  // The error stays empty here, and ConfirmPayPal then substitutes its general message.
  if (!order.ok) return check;
  check.reached = true;
  check.status = PayPalOrderStatus(order.body, "PENDING");
  if (check.status == "APPROVED") {
    HttpResult capture = HttpRequest("POST", orderUrl + "/capture", "{}", kJson, kJson, bearer);
    // If the capture fails, or its reply has no status, the status stays APPROVED. That counts as
    // unpaid, and the next check tries the capture again.
    if (capture.ok) check.status = PayPalOrderStatus(capture.body, check.status);
  }
  check.status = WithoutSecrets(check.status, settings.Secrets());
  return check;
}

SuiteReply PollPayPalPayment(TKestroManager& manager, const std::string& query) {
  std::string orderId = Trim(QueryParam(query, "orderId"));
  if (orderId.empty()) return JsonTextReply(UnpaidRefusalText(payments_msg::kMissingOrderId), 422);
  MerchantSettings settings = LoadMerchantSettings(manager);
  if (!settings.PayPalConfigured()) return JsonTextReply(UnpaidRefusalText(payments_msg::kPayPalNotConfigured));
  PayPalOrderCheck check = CheckPayPalOrder(settings, orderId);
  // A failed token request or order lookup is reported as pending, not as an error, so a passing
  // fault does not look like a refused payment.
  return JsonTextReply(check.reached ? PayPalVerifyReplyText(check.status, orderId) : PendingReplyText());
}

}  // namespace kodiva
