#pragma once
// PayPal: an order in US dollars approved in the customer's browser, and the poll that
// captures it once approved.

#include <string>

#include "api/routers.h"
#include "suite/payments/payment_services.h"

namespace kodiva {

class TKestroManager;

struct PayPalToken {
  bool ok = false;
  std::string base;  // the REST address of the chosen mode
  std::string token;
  std::string error;
};
PayPalToken PayPalAccessToken(const std::string& clientId, const std::string& secret, const std::string& mode);

// POST /api/kestro/customer-paypal/create
SuiteReply StartPayPalPayment(TKestroManager& manager, const ordered_json& body);
// GET /api/kestro/customer-paypal/verify
SuiteReply PollPayPalPayment(TKestroManager& manager, const std::string& query);

// The order's status (upper case), capturing it first when it is approved. Not reached:
// error holds the token failure, or is empty when PayPal could not be reached.
struct PayPalOrderCheck {
  bool reached = false;
  std::string status;
  std::string error;
};
PayPalOrderCheck CheckPayPalOrder(const MerchantSettings& settings, const std::string& orderId);

}  // namespace kodiva
