// The suite's "/api/kestro/" routes as data, in the order they are tried. A service that
// is not built yet has no rows: its paths get the router's 404 until it lands.

#include <unistd.h>

#include <mutex>

#include "common/json_read.h"
#include "suite/access/access_control.h"
#include "suite/backup/backup_routes.h"
#include "suite/backup/vault_routes.h"
#include "suite/business_customers.h"
#include "suite/devices/notifications.h"
#include "suite/devices/printers.h"
#include "suite/info_document.h"
#include "suite/integrations.h"
#include "suite/messages.h"
#include "suite/messaging/messaging_send.h"
#include "suite/messaging/modem.h"
#include "suite/open_url.h"
#include "suite/payments/payment_receipt.h"
#include "suite/payments/paypal_gateway.h"
#include "suite/payments/paystack_gateway.h"
#include "suite/suite_reply.h"
#include "suite/suite_router.h"
#include "suite/suite_text.h"
#include "suite/support/support_requests.h"
#include "suite/sync/team_sync.h"

namespace kodiva {

namespace {

// The handlers below unpack a SuiteCall into the arguments the service functions take. The call
// holds references and is good only until the handler returns, so work left for later must copy
// what it needs.
SuiteReply Info(const SuiteCall& call) { return JsonReply(BuildInfoDocument(call.manager)); }

// The text is already JSON; JsonReply would take it for a string value and send it in quotes.
SuiteReply SyncPing(const SuiteCall& call) { return JsonTextReply(SyncPingText(call.manager)); }

SuiteReply BusinessProfile(const SuiteCall& call) { return HandleBusinessProfile(call.manager, call.method, call.body); }

// Serves GET, POST and DELETE. The query goes along with the body, since a delete may name its
// customer in either.
SuiteReply Customers(const SuiteCall& call) {
  return HandleCustomers(call.manager, call.method, call.query, call.body);
}

SuiteReply CheckUpdate(const SuiteCall& call) {
  call.manager.StartSyncThread();
  return JsonReply(
      {{"ok", true}, {"message", suite_msg::CheckingForUpdates(UrlHost(TKestroManager::ApiBaseUrl()))}});
}

// The process ends right after the reply is out, without the normal shutdown: the update
// script waits only a moment before it replaces the executable.
SuiteReply RestartUpdate(const SuiteCall& call) {
  // Called here and not left to the router's destructor, which makes the same call: _exit below
  // runs no destructors, so that one would never come.
  call.manager.LaunchPendingUpdate();
  SuiteReply reply = JsonReply({{"ok", true}, {"restarting", true}});
  // _exit runs no exit handlers and flushes no C++ streams either, so data that must survive has
  // to be written before this.
  reply.afterSent = [] { _exit(0); };
  return reply;
}

SuiteReply OpenUrl(const SuiteCall& call) {
  // A missing url is tried as empty text. Both answers carry "opened", so a page can read one
  // member; a refused address also gets 422.
  if (OpenBrowserUrl(JsonBody(call.body).Text("url", "")))
    return JsonReply({{"ok", true}, {"opened", true}});
  return JsonReply({{"ok", false}, {"opened", false}, {"error", suite_msg::kInvalidBrowserUrl}}, 422);
}

SuiteReply Integrations(const SuiteCall& call) {
  // Held from load to save, so another change made under the same lock cannot slip in between and
  // be overwritten by this older copy.
  std::lock_guard guard(call.manager.Lock());
  ordered_json store = call.manager.LoadIntegrations();
  ApplyIntegrationSettings(store, call.body);
  call.manager.SaveIntegrations(store);
  return JsonReply({{"ok", true}, {"message", suite_msg::kIntegrationsSaved}});
}

SuiteReply NotifyRoute(const SuiteCall& call) { return HandleNotify(call.manager, call.body); }

SuiteReply SupportTicket(const SuiteCall& call) { return SubmitSupportTicket(call.manager, call.body); }
SuiteReply ProviderRequest(const SuiteCall& call) { return SubmitProviderRequest(call.manager, call.body); }
SuiteReply ErrorReport(const SuiteCall& call) { return SubmitErrorReport(call.manager, call.body); }
// Charge and create start a payment from the body; the two verify routes are polled by GET and
// take their input from the query.
SuiteReply PaystackChargeRoute(const SuiteCall& call) { return StartPaystackPayment(call.manager, call.body); }
SuiteReply PaystackVerifyRoute(const SuiteCall& call) { return PollPaystackPayment(call.manager, call.query); }
SuiteReply PayPalCreateRoute(const SuiteCall& call) { return StartPayPalPayment(call.manager, call.body); }
SuiteReply PayPalVerifyRoute(const SuiteCall& call) { return PollPayPalPayment(call.manager, call.query); }
// The recorder comes with each call and not from the table, as the router may be given it after
// the table is built.
SuiteReply PaymentReceiptRoute(const SuiteCall& call) {
  return RecordPaymentAsReceipt(call.manager, call.body, call.recordPayment);
}
// The GET and the POST row share this handler, and neither passes a body.
SuiteReply HardwareScan(const SuiteCall& call) { return ScanHardware(call.manager); }
SuiteReply HardwarePrint(const SuiteCall& call) { return PrintText(call.manager, call.body); }
SuiteReply CashDrawer(const SuiteCall& call) { return OpenCashDrawer(call.manager, call.body); }
SuiteReply SmsSend(const SuiteCall& call) { return HandleSmsSend(call.manager, call.body); }
SuiteReply MessagingSend(const SuiteCall& call) { return HandleMessagingSend(call.manager, call.body); }

}  // namespace

// The table is built once, at the first call, even when several threads arrive together. It is
// never changed after that, so the reference stays good without a lock.
const std::vector<SuiteRoute>& SuiteRoutes() {
  // The router takes the first row whose method and path both equal the request's, letter for
  // letter: "/api/kestro/info/" and "/api/kestro/Info" find no row. A row equal to an earlier one
  // in both would never be reached. The third member must be true for a handler that uses
  // call.body; with false, open-url would get {} and see an empty url whatever was sent.
  static const std::vector<SuiteRoute> routes = {
      {"GET", "/api/kestro/rbac/config", false, RbacConfigRoute},
      {"GET", "/api/kestro/info", false, Info},
      {"GET", "/api/kestro/customer-paystack/verify", false, PaystackVerifyRoute},
      {"GET", "/api/kestro/customer-paypal/verify", false, PayPalVerifyRoute},
      {"GET", "/api/kestro/hardware/scan", false, HardwareScan},
      {"POST", "/api/kestro/hardware/scan", false, HardwareScan},
      {"GET", "/api/kestro/sync/ping", false, SyncPing},
      {"GET", "/api/kestro/sync/export", false, SyncExportRoute},
      {"GET", "/api/kestro/backup/status", false, BackupStatusRoute},
      {"GET", "/api/kestro/backup/download", false, BackupDownloadRoute},
      {"GET", "/api/kestro/business-profile", false, BusinessProfile},
      {"GET", "/api/kestro/customers", false, Customers},
      {"DELETE", "/api/kestro/customers", true, Customers},  // the id may come in the body too
      {"POST", "/api/kestro/check-update", false, CheckUpdate},
      {"POST", "/api/kestro/restart-update", false, RestartUpdate},
      {"POST", "/api/kestro/open-url", true, OpenUrl},
      {"POST", "/api/kestro/support-ticket", true, SupportTicket},
      {"POST", "/api/kestro/integrations", true, Integrations},
      {"POST", "/api/kestro/customer-paystack/charge", true, PaystackChargeRoute},
      {"POST", "/api/kestro/customer-paypal/create", true, PayPalCreateRoute},
      {"POST", "/api/kestro/customer-payment/receipt", true, PaymentReceiptRoute},
      {"POST", "/api/kestro/hardware/print", true, HardwarePrint},
      {"POST", "/api/kestro/sms/send", true, SmsSend},
      {"POST", "/api/kestro/sync/import", true, SyncImportRoute},
      {"POST", "/api/kestro/sync/cloud-now", true, SyncCloudNowRoute},
      {"POST", "/api/kestro/notify", true, NotifyRoute},
      {"POST", "/api/kestro/backup/config", true, BackupConfigRoute},
      {"POST", "/api/kestro/backup/pick-folder", true, BackupPickFolderRoute},
      {"POST", "/api/kestro/backup/run-now", true, BackupRunNowRoute},
      {"POST", kRestorePath, true, BackupRestoreRoute},
      {"POST", "/api/kestro/backup/cloud/status", true, VaultStatusRoute},
      {"POST", "/api/kestro/backup/cloud/restore", true, VaultRestoreRoute},
      {"POST", "/api/kestro/backup/cloud/delete", true, VaultDeleteRoute},
      {"POST", "/api/kestro/business-profile", true, BusinessProfile},
      {"POST", "/api/kestro/customers", true, Customers},
      {"POST", "/api/kestro/provider-request", true, ProviderRequest},
      {"POST", "/api/kestro/error-report", true, ErrorReport},
      {"POST", "/api/kestro/messaging/send", true, MessagingSend},
      {"POST", "/api/kestro/hardware/cash-drawer", true, CashDrawer},
      {"POST", "/api/kestro/rbac/login", true, SignInRoute},
      {"POST", "/api/kestro/rbac/logout", true, SignOutRoute},
      {"POST", "/api/kestro/rbac/save", true, SaveAccessControlRoute},
      {"POST", "/api/kestro/rbac/audit", true, RecordAuditEventRoute},
  };
  return routes;
}

}  // namespace kodiva
