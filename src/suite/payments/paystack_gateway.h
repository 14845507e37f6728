#pragma once
// Paystack: an M-Pesa STK prompt on the customer's phone, or a hosted checkout page, and
// the poll that tells whether the customer has paid.

#include <optional>
#include <string>

#include "api/routers.h"
#include "suite/payments/payment_requests.h"
#include "suite/payments/payment_services.h"

namespace kodiva {

class TKestroManager;

// POST /api/kestro/customer-paystack/charge
SuiteReply StartPaystackPayment(TKestroManager& manager, const ordered_json& body);
// GET /api/kestro/customer-paystack/verify
SuiteReply PollPaystackPayment(TKestroManager& manager, const std::string& query);

// Asks Paystack about the transaction; nothing when Paystack could not be reached or its
// reply had no transaction. Texts from Paystack come without any stored secret.
std::optional<PaystackVerification> VerifyPaystackPayment(const MerchantSettings& settings,
                                                          const std::string& reference);

}  // namespace kodiva
