/*
 * Resolves the service addresses and reads the merchant's settings for both gateways.
 * LoadMerchantSettings takes the store from the manager under its lock, and ReadMerchantSettings
 * turns it into a plain struct of cleaned values. Callers then work on that struct, so their
 * network requests run without the lock.
 */
#include "suite/payments/payment_services.h"

#include <cstdlib>
#include <mutex>

#include "common/json_read.h"
#include "common/text.h"
#include "suite/kestro_manager.h"

namespace kodiva {

std::string PaymentServiceBase(PaymentService service) {
  for (const PaymentServiceAddress& address : kPaymentServiceAddresses) {
    if (address.service != service) continue;
    const char* overridden = std::getenv(address.environmentVariable);
    // A blank variable counts as unset. Trailing slashes are cut because callers append paths that
    // begin with one.
    std::string base = overridden && !Trim(overridden).empty() ? Trim(overridden) : address.defaultBase;
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base;
  }
  return {};
}

std::vector<std::string> MerchantSettings::Secrets() const {
  std::vector<std::string> secrets;
  for (const std::string* secret : {&paystackSecretKey, &paypalClientSecret})
    if (!secret->empty()) secrets.push_back(*secret);
  return secrets;
}

MerchantSettings ReadMerchantSettings(const nlohmann::ordered_json& integrations) {
  static const nlohmann::ordered_json kNone = nlohmann::ordered_json::object();
  // A store that is not an object is read as an empty one, which leaves the defaults in place.
  JsonBody store(integrations.is_object() ? integrations : kNone);
  MerchantSettings settings;
  settings.paystackSecretKey = Trim(store.Text("paystackSecretKey", ""));
  settings.paystackCurrency = ToUpper(Trim(store.Text("paystackCurrency", "KES")));
  // The default above covers a missing entry; this covers one stored as blank.
  if (settings.paystackCurrency.empty()) settings.paystackCurrency = "KES";
  settings.paypalClientId = Trim(store.Text("paypalClientId", ""));
  settings.paypalClientSecret = Trim(store.Text("paypalClientSecret", ""));
  settings.paypalMode = ToLower(Trim(store.Text("paypalMode", "live")));
  return settings;
}

MerchantSettings LoadMerchantSettings(TKestroManager& manager) {
  std::lock_guard guard(manager.Lock());
  return ReadMerchantSettings(manager.LoadIntegrations());
}

}  // namespace kodiva
