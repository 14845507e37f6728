#pragma once
// The requests sent to Paystack and PayPal, the reading of their replies and the texts of
// our own replies: pure functions, no network and no settings.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kodiva {

// Paystack's minor units: amount × 100 rounded to the nearest whole number, ties to the even
// one. The tie is judged on the decimal amount as written (2.675 is a tie), not on the
// binary neighbour a double holds for it.
std::int64_t MinorUnits(double amount);
// PayPal's amount text: exactly two decimals with a point, whatever the locale.
std::string UsdAmountText(double amount);
// A positive amount small enough to be counted in minor units exactly.
bool IsPayableAmount(double amount);

// "MERCH_" + the local time as yyyymmddhhnnss + "_" + a number from 100 to 998.
std::string PaystackReference(const std::string& localTimeStamp, int number);

struct PaystackCharge {
  std::string email;
  std::int64_t minorUnits = 0;
  std::string currency;
  std::string reference;
  std::string phone;
  std::string description;
  std::string appSlug;
};
// The body of "/charge": the M-Pesa STK prompt.
std::string PaystackChargeBody(const PaystackCharge& charge);
// The body of "/transaction/initialize": the hosted checkout.
std::string PaystackCheckoutBody(const PaystackCharge& charge);
// The body of "/v2/checkout/orders".
std::string PayPalOrderBody(const std::string& description, const std::string& usdAmountText);
// The header line of PayPal's token request.
std::string PayPalBasicAuthorization(const std::string& clientId, const std::string& secret);
std::string BearerAuthorization(const std::string& token);

// Paystack's reply has a boolean "status" of true.
bool PaystackAccepted(const std::string& replyBody);
// "data.authorization_url" of an accepted reply.
std::optional<std::string> PaystackAuthorizationUrl(const std::string& replyBody);

// What Paystack says of a transaction; nothing when the reply has no "data" object.
struct PaystackVerification {
  std::string status;  // lower case, "pending" when absent
  bool paid = false;   // status is "success"
  double amount = 0;   // major units
  std::string currency;  // upper case, empty when absent
  std::string gatewayResponse;
};
std::optional<PaystackVerification> ReadPaystackVerification(const std::string& replyBody);

// The "access_token" of PayPal's token reply.
enum class PayPalTokenReply { Unreadable, Rejected, Granted };
PayPalTokenReply ReadPayPalToken(const std::string& replyBody, std::string& token);
// The order's id and its "approve" link; nothing unless both are there.
struct PayPalApproval {
  std::string orderId;
  std::string approveUrl;
};
std::optional<PayPalApproval> ReadPayPalApproval(const std::string& replyBody);
// The reply object's "status" upper-cased; fallback when the reply is not an object, and
// "PENDING" when the object has none.
std::string PayPalOrderStatus(const std::string& replyBody, const std::string& fallback);

// The text with every occurrence of each secret removed.
std::string WithoutSecrets(std::string text, const std::vector<std::string>& secrets);

// Our replies, built as fixed texts ("%s" fields JSON-escaped, "%.2f" amounts with a point).
std::string StkPromptReplyText(const std::string& reference, const std::string& phone, double amount);
std::string CheckoutReplyText(const std::string& reference, const std::string& authorizationUrl);
std::string PaystackVerifyReplyText(const PaystackVerification& verification, const std::string& reference);
std::string PayPalCreatedReplyText(const PayPalApproval& approval, double amountUsd);
std::string PayPalVerifyReplyText(const std::string& status, const std::string& orderId);
// {"ok":true,"paid":false,"status":"pending"}: a poll that learned nothing.
std::string PendingReplyText();
// {"ok":false,"paid":false,"error":"%s"}
std::string UnpaidRefusalText(const std::string& error);

}  // namespace kodiva
