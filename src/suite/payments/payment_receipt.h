#pragma once
// From payment to receipt: a payment confirmed with its provider at this moment, on the
// server, is recorded as a rent receipt of the chosen unit with the provider's reference as
// its code, so the receipts' duplicate-code lock keeps it from being recorded twice. What the
// browser says about the payment's state or amount is never taken on trust.

#include "api/routers.h"

namespace kodiva {

class TKestroManager;

// POST /api/kestro/customer-payment/receipt with "gateway" ("paystack" or "paypal"),
// "reference" (the Paystack reference or the PayPal order id), "unitID", and for PayPal
// "amountKes", the shillings the landlord credits for the dollars received.
SuiteReply RecordPaymentAsReceipt(TKestroManager& manager, const ordered_json& body,
                                  const ConfirmedPaymentRecorder& record);

}  // namespace kodiva
