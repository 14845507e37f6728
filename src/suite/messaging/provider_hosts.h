#pragma once
// Where each message provider is reached. One table (provider_hosts.cpp) holds every base
// address with the environment variable that moves it, for tests and self-hosted gateways.

#include <string>

namespace kodiva {

enum class ProviderHost {
  AfricasTalking,
  AfricasTalkingSandbox,
  Twilio,
  Vonage,
  ClickSend,
  Resend,
  SendGrid,
  Brevo,
  Mailgun,
  Postmark,
  MetaGraph,
};

// The provider's base address, without a trailing "/": its variable when set, else the published host.
std::string ProviderBaseUrl(ProviderHost host);

}  // namespace kodiva
