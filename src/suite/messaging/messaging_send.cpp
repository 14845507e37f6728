/*
 * Handles one posted message by cleaning its fields, loading the stored integrations and passing
 * both to the SMS, e-mail or WhatsApp helper. The helper settles on a provider, finds its settings
 * and has a plan made, which holds either an outbound call or a refusal. SendPlanned then performs
 * the call and turns the outcome into a reply. Mspace and direct WhatsApp leave this path early,
 * because neither uses the shared provider settings object.
 */
#include "suite/messaging/messaging_send.h"

#include "common/json_read.h"
#include "common/text.h"
#include "platform/http_client.h"
#include "suite/kestro_manager.h"
#include "suite/messaging/messages.h"
#include "suite/messaging/mspace.h"
#include "suite/messaging/provider_requests.h"
#include "suite/suite_reply.h"

namespace kodiva {

namespace {

namespace msg = messaging_msg;

// Filled by position in HandleMessagingSend, so the field order matters: all five are strings, and
// a reordering would compile and mix them up.
struct SendRequest {
  std::string channel, recipient, subject, message, provider;
};

// The stored settings object, or nothing when it is missing or of another kind.
const ordered_json* StoredObject(const ordered_json& integrations, const char* key) {
  // The pointer leads into integrations itself, so that object must outlive its use. A key holding
  // a string or null counts as missing.
  auto it = integrations.find(key);
  return it != integrations.end() && it->is_object() ? &*it : nullptr;
}

// The request's provider, else the stored choice, else the channel's default; lower case.
std::string ChosenProvider(const SendRequest& request, const ordered_json& integrations, const char* key,
                           const char* fallback) {
  // The request's value was already trimmed and lowered, so only the stored one is cleaned here:
  // an empty request with " Twilio " stored gives "twilio".
  std::string provider = request.provider.empty() ? ToLower(Trim(JsonBody(integrations).Text(key, "")))
                                                  : request.provider;
  return provider.empty() ? fallback : provider;
}

// Accepts redirect statuses as well as success: 202 and 302 pass, 400 does not, and no status
// counts unless the request itself succeeded.
bool Delivered(const HttpResult& result) { return result.ok && result.status >= 200 && result.status <= 399; }

HttpResult Perform(const OutboundCall& call) {
  return HttpRequest(call.method, call.url, call.body, call.contentType, call.accept, call.headers);
}

// Sends a planned call: a refusal gives 422, a provider's refusal 502 with its status.
template <typename Failure>
SuiteReply SendPlanned(const ProviderPlan& plan, const std::string& sentMessage, Failure failure) {
  // No call in the plan means nothing is sent, and the plan's own refusal text explains why.
  if (!plan.call) return RefusalReply(plan.refusal, 422);
  HttpResult result = Perform(*plan.call);
  if (!Delivered(result)) return RefusalReply(failure(result.status), 502);
  return JsonReply({{"ok", true}, {"message", sentMessage}});
}

SuiteReply SendSms(TKestroManager& manager, const ordered_json& body, const ordered_json& integrations,
                   const SendRequest& request) {
  std::string provider = ChosenProvider(request, integrations, "smsProvider", "mspace");
  // Decided before the settings lookup, so Mspace works without a smsProviderConfig object. It
  // also receives the whole posted body, not just the cleaned fields.
  if (provider == "mspace") return SendViaMspace(manager, body, integrations, request.recipient, request.message);
  const ordered_json* config = StoredObject(integrations, "smsProviderConfig");
  if (!config) return RefusalReply(msg::kSaveSmsCredentials, 422);
  ProviderPlan plan = PlanSms(provider, *config, request.recipient, request.message, manager.AppName());
  // The lambda borrows plan by reference, which holds because SendPlanned calls it before
  // returning.
  return SendPlanned(plan, msg::SmsSentVia(plan.label),
                     [&](long code) { return msg::SmsFailedVia(plan.label, code); });
}

SuiteReply SendEmail(TKestroManager& manager, const ordered_json& integrations, const SendRequest& request) {
  std::string provider = ChosenProvider(request, integrations, "emailProvider", "resend");
  const ordered_json* config = StoredObject(integrations, "emailProviderConfig");
  if (!config) return RefusalReply(msg::kSaveEmailSettings, 422);
  // The temporary plan lives until the full expression ends, so SendPlanned may use it by
  // reference.
  return SendPlanned(
      PlanEmail(provider, *config, request.recipient, request.subject, request.message, manager.AppName()),
      msg::kEmailSent, msg::EmailFailed);
}

SuiteReply SendWhatsApp(const ordered_json& integrations, const SendRequest& request) {
  std::string provider = ChosenProvider(request, integrations, "waProvider", "direct_wa");
  // Answers ok without contacting a provider; the directWa flag tells the caller that nothing was
  // sent from here. As the default choice, it also applies when no provider is set.
  if (provider == "direct_wa")
    return JsonReply({{"ok", true}, {"directWa", true}, {"message", msg::kOpeningWhatsApp}});
  const ordered_json* config = StoredObject(integrations, "waProviderConfig");
  if (!config) return RefusalReply(msg::kSaveWhatsAppSettings, 422);
  return SendPlanned(PlanWhatsApp(provider, *config, request.recipient, request.message), msg::kWhatsAppSent,
                     msg::WhatsAppFailed);
}

}  // namespace

// A request without a channel is treated as SMS. Fields are trimmed before the check, so a message
// of spaces alone is refused with 422 before any settings are read.
SuiteReply HandleMessagingSend(TKestroManager& manager, const ordered_json& body) {
  JsonBody posted(body);
  SendRequest request{ToLower(Trim(posted.Text("channel", "sms"))), Trim(posted.Text("recipient", "")),
                      Trim(posted.Text("subject", manager.AppName() + msg::kNotificationSubjectSuffix)),
                      Trim(posted.Text("message", "")), ToLower(Trim(posted.Text("provider", "")))};
  if (request.recipient.empty() || request.message.empty())
    return RefusalReply(msg::kEnterRecipientAndMessage, 422);
  // Loaded once and kept in this local until the reply is built, which keeps the pointers from
  // StoredObject valid.
  ordered_json integrations = manager.LoadIntegrations();
  if (request.channel == "sms") return SendSms(manager, body, integrations, request);
  if (request.channel == "email") return SendEmail(manager, integrations, request);
  if (request.channel == "whatsapp") return SendWhatsApp(integrations, request);
  return RefusalReply(msg::kUnknownChannel, 422);
}

}  // namespace kodiva
