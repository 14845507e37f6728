#include "suite/messaging/provider_hosts.h"

#include <cstdlib>

#include "common/text.h"
#include "suite/suite_text.h"

namespace kodiva {

namespace {

struct HostRow {
  ProviderHost host;
  const char* variable;
  const char* baseUrl;
};

// The base address of every message provider, and the variable that overrides it:
//   KESTRO_AFRICASTALKING_URL          Africa's Talking, live
//   KESTRO_AFRICASTALKING_SANDBOX_URL  Africa's Talking, sandbox (user name "sandbox")
//   KESTRO_TWILIO_URL                  Twilio SMS and Twilio WhatsApp
//   KESTRO_VONAGE_URL                  Vonage SMS
//   KESTRO_CLICKSEND_URL               ClickSend SMS
//   KESTRO_RESEND_URL, KESTRO_SENDGRID_URL, KESTRO_BREVO_URL, KESTRO_MAILGUN_URL, KESTRO_POSTMARK_URL   e-mail
//   KESTRO_META_GRAPH_URL              Meta WhatsApp Cloud API (the Graph API host)
// Mspace is moved by KESTRO_MSPACE_URL (with its endpoint setting), UltraMsg by its own
// instance link in the settings.
constexpr HostRow kHosts[] = {
    {ProviderHost::AfricasTalking, "KESTRO_AFRICASTALKING_URL", "https://api.africastalking.com"},
    {ProviderHost::AfricasTalkingSandbox, "KESTRO_AFRICASTALKING_SANDBOX_URL",
     "https://api.sandbox.africastalking.com"},
    {ProviderHost::Twilio, "KESTRO_TWILIO_URL", "https://api.twilio.com"},
    {ProviderHost::Vonage, "KESTRO_VONAGE_URL", "https://rest.nexmo.com"},
    {ProviderHost::ClickSend, "KESTRO_CLICKSEND_URL", "https://rest.clicksend.com"},
    {ProviderHost::Resend, "KESTRO_RESEND_URL", "https://api.resend.com"},
    {ProviderHost::SendGrid, "KESTRO_SENDGRID_URL", "https://api.sendgrid.com"},
    {ProviderHost::Brevo, "KESTRO_BREVO_URL", "https://api.brevo.com"},
    {ProviderHost::Mailgun, "KESTRO_MAILGUN_URL", "https://api.mailgun.net"},
    {ProviderHost::Postmark, "KESTRO_POSTMARK_URL", "https://api.postmarkapp.com"},
    {ProviderHost::MetaGraph, "KESTRO_META_GRAPH_URL", "https://graph.facebook.com"},
};

}  // namespace

std::string ProviderBaseUrl(ProviderHost host) {
  for (const HostRow& row : kHosts) {
    if (row.host != host) continue;
    const char* fromEnvironment = std::getenv(row.variable);
    if (fromEnvironment && !Trim(fromEnvironment).empty()) return WithoutTrailingSlash(fromEnvironment);
    return row.baseUrl;
  }
  return {};
}

}  // namespace kodiva
