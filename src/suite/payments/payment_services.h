#pragma once
// Where the payment services live, and the merchant's settings for them.

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace kodiva {

class TKestroManager;

enum class PaymentService { Paystack, PayPalLive, PayPalSandbox };

// The services' public API base addresses. Each can be moved by its environment variable
// (a test's loopback stand-in, a proxy): KESTRO_PAYSTACK_BASE, KESTRO_PAYPAL_LIVE_BASE and
// KESTRO_PAYPAL_SANDBOX_BASE.
struct PaymentServiceAddress {
  PaymentService service;
  const char* environmentVariable;
  const char* defaultBase;
};
inline constexpr PaymentServiceAddress kPaymentServiceAddresses[] = {
    {PaymentService::Paystack, "KESTRO_PAYSTACK_BASE", "https://api.paystack.co"},
    {PaymentService::PayPalLive, "KESTRO_PAYPAL_LIVE_BASE", "https://api-m.paypal.com"},
    {PaymentService::PayPalSandbox, "KESTRO_PAYPAL_SANDBOX_BASE", "https://api-m.sandbox.paypal.com"},
};

// The base address without a trailing "/": the variable's value when it is set and not blank.
std::string PaymentServiceBase(PaymentService service);

// The merchant's settings from the integrations store, trimmed.
struct MerchantSettings {
  std::string paystackSecretKey;
  std::string paystackCurrency;  // upper case, "KES" when unset
  std::string paypalClientId;
  std::string paypalClientSecret;
  std::string paypalMode;  // lower case, "live" when unset

  bool PayPalConfigured() const { return !paypalClientId.empty() && !paypalClientSecret.empty(); }
  PaymentService PayPalService() const {
    return paypalMode == "sandbox" ? PaymentService::PayPalSandbox : PaymentService::PayPalLive;
  }
  // The stored secrets that are set, to keep out of anything shown to the user.
  std::vector<std::string> Secrets() const;
};

MerchantSettings ReadMerchantSettings(const nlohmann::ordered_json& integrations);
// Reads the integrations store under the suite lock, held only for the read.
MerchantSettings LoadMerchantSettings(TKestroManager& manager);

}  // namespace kodiva
