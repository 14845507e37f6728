/*
 * Gives the outbox a callable that sends one message and reports success or an error text. Each
 * call reads the settings anew, so a changed default channel applies from the next message, then
 * runs the modem or provider path and reduces its reply to that result.
 */
#include "suite/messaging/outbox_sender.h"

#include <mutex>

#include "common/json_read.h"
#include "common/text.h"
#include "suite/kestro_manager.h"
#include "suite/messaging/messaging_send.h"
#include "suite/messaging/modem.h"

namespace kodiva {

namespace {

OutboxSendResult SendOne(TKestroManager& manager, const std::string& phone, const std::string& message) {
  ordered_json integrations;
  {
    std::lock_guard guard(manager.Lock());
    integrations = manager.LoadIntegrations();
  }
  bool viaModem = ToLower(Trim(JsonBody(integrations).Text("defaultSmsChannel", "mspace"))) == "modem";
  SuiteReply reply =
      viaModem ? SendViaModem(manager, integrations, "", phone, message)
               : HandleMessagingSend(manager, {{"channel", "sms"}, {"recipient", phone}, {"message", message}});
  // A body that is not a JSON object becomes an empty one, so it reads as a failure with an empty
  // error text.
  ordered_json answer = ordered_json::parse(reply.body, nullptr, false);
  if (!answer.is_object()) answer = ordered_json::object();
  JsonBody read(answer);
  // Both the status and the flag must agree.
  if (reply.status == 200 && read.Flag("ok", false)) return {true, ""};
  return {false, read.Text("error", read.Text("message", ""))};
}

}  // namespace

OutboxSender MakeOutboxSender(TKestroManager& manager) {
  return [&manager](const std::string& phone, const std::string& message) { return SendOne(manager, phone, message); };
}

}  // namespace kodiva
