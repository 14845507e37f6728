/*
 * Starts Paystack payments and looks up their state. StartPaystackPayment first tries a prompt on
 * the customer's phone and falls back to a hosted checkout page, sending one charge with one
 * reference in both attempts. That reference goes back to the browser, which uses it to poll; the
 * receipt code verifies through the same VerifyPaystackPayment. The secret key travels as a bearer
 * header and is removed from the reply texts passed on.
 */
#include "suite/payments/paystack_gateway.h"

#include <random>

#include "common/clock.h"
#include "common/json_read.h"
#include "common/text.h"
#include "platform/http_client.h"
#include "suite/kestro_manager.h"
#include "suite/payments/messages.h"
#include "suite/suite_reply.h"
#include "suite/suite_router.h"
#include "suite/suite_text.h"

namespace kodiva {

namespace {

constexpr const char* kJson = "application/json";

// Reference numbers only tell two payments of one second apart; they need no secrecy.
int ReferenceNumber() {
  // One generator per thread avoids a lock, and being static it is seeded once per thread instead
  // of on each call.
  static thread_local std::mt19937 generator{std::random_device{}()};
  return std::uniform_int_distribution<int>(100, 998)(generator);
}

HttpResult PaystackPost(const MerchantSettings& settings, const std::string& path, const std::string& body) {
  return HttpRequest("POST", PaymentServiceBase(PaymentService::Paystack) + path, body, kJson, kJson,
                     {BearerAuthorization(settings.paystackSecretKey)});
}

}  // namespace

SuiteReply StartPaystackPayment(TKestroManager& manager, const ordered_json& bodyObject) {
  MerchantSettings settings = LoadMerchantSettings(manager);
  if (settings.paystackSecretKey.empty()) return RefusalReply(payments_msg::kPaystackKeyMissing, 422);

  JsonBody body(bodyObject);
  double amount = body.Number("amount", 0);
  PaystackCharge charge;
  charge.phone = NormalizeKenyanPhone(body.Text("phone", ""));
  charge.email = Trim(body.Text("email", ""));
  // Only the "@" is checked; a missing or unusable address is replaced, because Paystack requires
  // an email for a transaction.
  if (charge.email.find('@') == std::string::npos) charge.email = payments_msg::kPlaceholderCustomerEmail;
  charge.description = Trim(body.Text("description", manager.AppName() + payments_msg::kCustomerPaymentSuffix));
  charge.reference = PaystackReference(NowLocalText("%Y%m%d%H%M%S"), ReferenceNumber());
  charge.currency = settings.paystackCurrency;
  charge.appSlug = manager.AppSlug();
  // NaN fails this test as well, so neither NaN nor zero reaches MinorUnits.
  if (!(amount > 0)) return RefusalReply(payments_msg::kEnterPaystackAmount, 422);
  if (!IsPayableAmount(amount)) return RefusalReply(payments_msg::kAmountTooLarge, 422);
  // Must follow the IsPayableAmount check, which keeps the amount within what MinorUnits can
  // count. An amount of 150.5 is sent as 15050.
  charge.minorUnits = MinorUnits(amount);

  // The prompt needs a phone number, so an empty one goes straight to the checkout, as does a
  // request with "hostedOnly" set.
  if (!body.Flag("hostedOnly", false) && !charge.phone.empty()) {
    HttpResult prompt = PaystackPost(settings, "/charge", PaystackChargeBody(charge));
    // A failed or declined prompt is not reported; control falls through to the hosted checkout
    // below.
    if (prompt.ok && PaystackAccepted(prompt.body))
      return JsonTextReply(StkPromptReplyText(charge.reference, charge.phone, amount));
  }
  HttpResult checkout = PaystackPost(settings, "/transaction/initialize", PaystackCheckoutBody(charge));
  if (checkout.ok)
    if (auto url = PaystackAuthorizationUrl(checkout.body))
      return JsonTextReply(CheckoutReplyText(charge.reference, WithoutSecrets(*url, settings.Secrets())));
  return RefusalReply(payments_msg::kPaystackRejected, 502);
}

// Gives nothing both when the request fails and when the reply has no "data" object; callers
// cannot tell these apart. A declined payment, by contrast, comes back as a value with paid false.
std::optional<PaystackVerification> VerifyPaystackPayment(const MerchantSettings& settings,
                                                          const std::string& reference) {
  HttpResult reply = HttpRequest("GET", PaymentServiceBase(PaymentService::Paystack) + "/transaction/verify/" +
                                            UrlEncode(reference),
                                 "", "", kJson, {BearerAuthorization(settings.paystackSecretKey)});
  if (!reply.ok) return std::nullopt;
  std::optional<PaystackVerification> verification = ReadPaystackVerification(reply.body);
  if (verification) {
    // The paid flag was set from the status while the reply was read, so this removal cannot
    // change it.
    verification->status = WithoutSecrets(verification->status, settings.Secrets());
    verification->gatewayResponse = WithoutSecrets(verification->gatewayResponse, settings.Secrets());
  }
  return verification;
}

SuiteReply PollPaystackPayment(TKestroManager& manager, const std::string& query) {
  std::string reference = Trim(QueryParam(query, "reference"));
  if (reference.empty()) return JsonTextReply(UnpaidRefusalText(payments_msg::kMissingReference), 422);
  MerchantSettings settings = LoadMerchantSettings(manager);
  if (settings.paystackSecretKey.empty())
    return JsonTextReply(UnpaidRefusalText(payments_msg::kPaystackKeyNotConfigured), 422);
  std::optional<PaystackVerification> verification = VerifyPaystackPayment(settings, reference);
  // Without a verification the poll answers pending, and the browser can ask again with the same
  // reference.
  return JsonTextReply(verification ? PaystackVerifyReplyText(*verification, reference) : PendingReplyText());
}

}  // namespace kodiva
