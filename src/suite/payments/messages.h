/*
 * Supplies the wording for starting, watching and recording Paystack, PayPal and M-Pesa payments.
 * Fixed texts are inline constants, which every including source file can share without a
 * definition of its own, and texts that carry a value from the payment are small functions
 * returning a new string. The functions insert their arguments exactly as given, so amounts,
 * statuses and references must arrive ready for display.
 */
#pragma once
// Every sentence and fixed text of merchant payments, in one place.

#include <string>

namespace kodiva::payments_msg {

// Starting a payment.
inline constexpr const char* kPaystackKeyMissing =
    "Please configure your Merchant Paystack Secret Key (sk_live_... or sk_test_...) in the Paystack & Bulk SMS "
    "settings first.";
// Zero is refused along with negative amounts, here and in the USD text below.
inline constexpr const char* kEnterPaystackAmount = "Enter a payment amount greater than zero.";
inline constexpr const char* kPaystackRejected =
    "Paystack rejected customer charge initiation. Check your Merchant Paystack Secret Key and currency.";
inline constexpr const char* kEnterUsdAmount = "Enter a valid USD amount greater than 0.";
inline constexpr const char* kPayPalCredentialsMissing =
    "Save your Merchant PayPal Client ID and Secret Key above first.";
inline constexpr const char* kPayPalOrderFailed = "Could not create PayPal order.";
inline constexpr const char* kPayPalNoApprovalLink =
    "PayPal did not return an approval link. Verify your Merchant PayPal credentials.";
// Our own: an amount no payment service could take, refused before it reaches one.
inline constexpr const char* kAmountTooLarge = "The amount is too large for one payment.";
// Begins with a space because it is a suffix: "Acme" followed by it reads "Acme Customer Payment".
// Trimming it would run the words together.
inline constexpr const char* kCustomerPaymentSuffix = " Customer Payment";
// Paystack needs a customer e-mail address; this one stands in when the customer gave none.
inline constexpr const char* kPlaceholderCustomerEmail = "customer@kodiva.co.ke";

// The number appears in the sentence as passed, without masking or reformatting.
inline std::string StkPromptSent(const std::string& phone) {
  return "M-Pesa STK prompt sent to customer (" + phone + "). Watching for confirmation...";
}
inline constexpr const char* kCheckoutReady =
    "Paystack checkout link ready. Watching live for customer payment confirmation...";
// The dollar sign and "USD" are added here, so the argument is the bare figure: "12.50" gives
// "($12.50 USD)".
inline std::string PayPalCheckoutOpened(const std::string& usdAmount) {
  return "PayPal checkout opened ($" + usdAmount + " USD). Watching live for confirmation...";
}

// Watching a payment.
inline constexpr const char* kMissingReference = "Missing reference.";
// A shorter text than the one for starting a payment, which also says where the key is entered.
inline constexpr const char* kPaystackKeyNotConfigured = "Merchant Paystack Secret Key not configured.";
inline constexpr const char* kMissingOrderId = "Missing orderId.";
inline constexpr const char* kPayPalNotConfigured = "Merchant PayPal credentials not configured.";

// The PayPal access token.
inline constexpr const char* kPayPalUnreachable = "Could not connect to PayPal OAuth2 server.";
inline constexpr const char* kPayPalInvalidToken = "Invalid PayPal token response.";
inline constexpr const char* kPayPalRejectedCredentials = "PayPal rejected Merchant Client ID / Secret.";

// Recording a confirmed payment as a rent receipt.
inline constexpr const char* kPaystackPaymentMode = "Paystack";
inline constexpr const char* kPayPalPaymentMode = "PayPal";
inline constexpr const char* kChooseGateway = "Choose Paystack or PayPal for the payment to record.";
// The order is in USD while receipts are in KES, so the amount to credit has to be entered
// separately.
inline constexpr const char* kEnterKesAmount = "Enter the amount in KES to credit to the unit for this PayPal payment.";
// Says that the state of the payment is unknown, whereas NotConfirmed reports a status that was
// actually obtained.
inline constexpr const char* kCannotConfirm =
    "Could not confirm the payment with the payment service. Try again in a moment.";
inline constexpr const char* kLedgerClosed = "The ledger is not open, so the payment cannot be recorded.";
// The status goes in untranslated: "pending" gives "not confirmed yet (status: pending)".
inline std::string NotConfirmed(const std::string& status) {
  return "This payment is not confirmed yet (status: " + status +
         "). Check the payment again once the customer has paid.";
}
// Expects a currency code such as "USD"; an empty one would leave the sentence ending in "was in
// .".
inline std::string OnlyKesReceipts(const std::string& currency) {
  return "Only payments in KES can be recorded as rent receipts; this one was in " + currency + ".";
}
// Ties the receipt to its payment: "PayPal" and "R1" give "Confirmed with PayPal (R1)".
inline std::string ConfirmedPaymentNote(const std::string& gateway, const std::string& reference) {
  return "Confirmed with " + gateway + " (" + reference + ")";
}

}  // namespace kodiva::payments_msg
