/*
 * Turns a gateway name and a payment reference into a ledger receipt. RecordPaymentAsReceipt
 * checks the request, lets ConfirmPaystack or ConfirmPayPal ask the gateway, completes the
 * confirmed payment with unit, reference and note, and passes it to the caller's recorder. A
 * refusal at any stage returns before the recorder runs. The order matters for PayPal, because
 * confirming can also capture an approved order.
 */
#include "suite/payments/payment_receipt.h"

#include "common/json_read.h"
#include "common/text.h"
#include "suite/payments/messages.h"
#include "suite/payments/payment_requests.h"
#include "suite/payments/paypal_gateway.h"
#include "suite/payments/paystack_gateway.h"
#include "suite/suite_reply.h"

namespace kodiva {

namespace {

// Holds one of two outcomes: a set payment with a default refusal, or an empty payment whose
// refusal is the reply to send. Callers test payment first.
struct Confirmation {
  std::optional<TConfirmedPayment> payment;
  SuiteReply refusal;
};

Confirmation Refused(const std::string& message, int status) { return {std::nullopt, RefusalReply(message, status)}; }

Confirmation ConfirmPaystack(TKestroManager& manager, const std::string& reference) {
  MerchantSettings settings = LoadMerchantSettings(manager);
  if (settings.paystackSecretKey.empty()) return Refused(payments_msg::kPaystackKeyNotConfigured, 422);
  std::optional<PaystackVerification> verification = VerifyPaystackPayment(settings, reference);
  // 502 means that no usable answer came from the gateway; 422 below means that it answered and
  // the payment does not qualify.
  if (!verification) return Refused(payments_msg::kCannotConfirm, 502);
  if (!verification->paid) return Refused(payments_msg::NotConfirmed(verification->status), 422);
  // Paystack names the transaction's currency; older replies without it were in the one set here.
  std::string currency = verification->currency.empty() ? settings.paystackCurrency : verification->currency;
  // The amount is passed on without its currency and without conversion, so 50 dollars would
  // otherwise be booked as 50 shillings.
  if (currency != "KES") return Refused(payments_msg::OnlyKesReceipts(currency), 422);
  TConfirmedPayment payment;
  payment.paymentMode = payments_msg::kPaystackPaymentMode;
  payment.amount = verification->amount;
  return {payment, {}};
}

Confirmation ConfirmPayPal(TKestroManager& manager, const std::string& orderId, double amountKes) {
  // Comes before CheckPayPalOrder, which may capture the order: a missing amount reads as 0 and is
  // refused before money moves.
  if (!IsPayableAmount(amountKes)) return Refused(payments_msg::kEnterKesAmount, 422);
  MerchantSettings settings = LoadMerchantSettings(manager);
  if (!settings.PayPalConfigured()) return Refused(payments_msg::kPayPalNotConfigured, 422);
  PayPalOrderCheck check = CheckPayPalOrder(settings, orderId);
  if (!check.reached) return Refused(check.error.empty() ? payments_msg::kCannotConfirm : check.error, 502);
  if (check.status != "COMPLETED") return Refused(payments_msg::NotConfirmed(ToLower(check.status)), 422);
  TConfirmedPayment payment;
  payment.paymentMode = payments_msg::kPayPalPaymentMode;
  payment.amount = amountKes;
  return {payment, {}};
}

}  // namespace

SuiteReply RecordPaymentAsReceipt(TKestroManager& manager, const ordered_json& bodyObject,
                                  const ConfirmedPaymentRecorder& record) {
  JsonBody body(bodyObject);
  std::string gateway = ToLower(Trim(body.Text("gateway", "")));
  std::string reference = Trim(body.Text("reference", ""));
  if (gateway != "paystack" && gateway != "paypal") return RefusalReply(payments_msg::kChooseGateway, 422);
  if (reference.empty()) return RefusalReply(payments_msg::kMissingReference, 422);
  // Tested before the gateway is asked, so that a PayPal order is not captured when there is no
  // recorder to take the payment.
  if (!record) return RefusalReply(payments_msg::kLedgerClosed, 503);

  Confirmation confirmation = gateway == "paystack"
                                  ? ConfirmPaystack(manager, reference)
                                  : ConfirmPayPal(manager, reference, body.Number("amountKes", 0));
  if (!confirmation.payment) return confirmation.refusal;
  TConfirmedPayment& payment = *confirmation.payment;
  payment.unitId = body.Integer("unitID", 0);
  payment.reference = reference;
  payment.notes = payments_msg::ConfirmedPaymentNote(payment.paymentMode, reference);

  std::optional<ordered_json> receipt;
  try {
    receipt = record(payment);
  } catch (const std::exception& error) {
    // The payment is already confirmed here. A repeated request can still succeed, since
    // CheckPayPalOrder skips the capture for an order that is already COMPLETED.
    return JsonTextReply(RequestErrorJson(error.what()), 500);
  }
  if (!receipt) return RefusalReply(payments_msg::kLedgerClosed, 503);
  // The recorder's JSON goes back whole in both cases; a missing "ok" counts as false and gives
  // 422.
  return JsonReply(*receipt, JsonBody(*receipt).Flag("ok", false) ? 200 : 422);
}

}  // namespace kodiva
