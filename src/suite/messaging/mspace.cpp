/*
 * Sends one message to a recipient list with a single Mspace request and turns the gateway's
 * answer into a reply and a log entry. SendViaMspace gathers the settings and lets Dispatch build
 * the request in the chosen style. The answer then takes one of three paths: a failed call, a body
 * with a result per message, or some other body that is passed back in part. Each of these paths
 * writes one log entry, whereas missing credentials are refused before any request or log entry.
 */
#include "suite/messaging/mspace.h"

#include "common/json_read.h"
#include "common/text.h"
#include "platform/http_client.h"
#include "suite/kestro_manager.h"
#include "suite/messaging/messages.h"
#include "suite/messaging/provider_requests.h"
#include "suite/messaging/sms_log.h"
#include "suite/suite_reply.h"
#include "suite/suite_text.h"

namespace kodiva {

namespace {

namespace msg = messaging_msg;

HttpResult Dispatch(const std::string& method, const std::string& endpoint, const std::string& apiKey,
                    const std::string& username, const std::string& senderId, const std::string& recipients,
                    const std::string& message) {
  if (method == "GET")
    return HttpRequest("GET",
                       endpoint + "/apikey=" + UrlEncode(apiKey) + "/username=" + UrlEncode(username) +
                           "/senderId=" + UrlEncode(senderId) + "/recipient=" + recipients +
                           "/message=" + UrlEncode(message),
                       "", "", "application/json");
  if (method == "POST_XML")
    return HttpRequest("POST", endpoint,
                       "<sms><username>" + XmlEscape(username) + "</username><senderId>" + XmlEscape(senderId) +
                           "</senderId><recipient>" + XmlEscape(recipients) + "</recipient><message>" +
                           XmlEscape(message) + "</message></sms>",
                       "application/xml", "application/xml", {"apikey: " + apiKey});
  // Reached for every method other than "GET" and "POST_XML", so an unknown setting also sends
  // JSON.
  ordered_json body = {
      {"username", username}, {"senderId", senderId}, {"recipient", recipients}, {"message", message}};
  // The replace handler swaps invalid UTF-8 for a replacement character; the default handler would
  // throw on it.
  return HttpRequest("POST", endpoint, body.dump(-1, ' ', false, ordered_json::error_handler_t::replace),
                     "application/json", "application/json", {"apikey: " + apiKey});
}

}  // namespace

// Steps over one lead byte and then its continuation bytes, those of the form 10xxxxxx. For the
// two bytes C3 A9 and a count of 1, end moves to 1 and then to 2, so both are kept. Text shorter
// than count comes back whole.
std::string FirstCharacters(const std::string& text, std::size_t count) {
  std::size_t end = 0;
  for (std::size_t characters = 0; end < text.size() && characters < count; ++characters) {
    ++end;
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
  }
  return text.substr(0, end);
}

SuiteReply SendViaMspace(TKestroManager& manager, const ordered_json& body, const ordered_json& integrations,
                         const std::string& recipients, const std::string& message) {
  JsonBody posted(body);
  JsonBody stored(integrations);
  // Looks in the request first, then in the stored settings, then takes the fallback, and trims
  // whichever was found.
  auto setting = [&](const char* key, const char* fallback) {
    return Trim(posted.Text(key, stored.Text(key, fallback)));
  };
  std::string apiKey = setting("mspaceApiKey", "");
  std::string username = setting("mspaceUsername", "");
  std::string senderId = setting("mspaceSenderId", "");
  std::string method = ToUpper(setting("mspaceMethod", "POST_JSON"));
  // Derived from the stored settings alone; unlike the credentials, the posted body has no say in
  // it.
  std::string endpoint = TKestroManager::SmsEndpointUrl(&integrations);
  if (apiKey.empty() || username.empty() || senderId.empty())
    return RefusalReply(msg::kEnterMspaceCredentials, 422);

  HttpResult result = Dispatch(method, endpoint, apiKey, username, senderId, recipients, message);
  // Covers both a call that did not complete and an HTTP error. The reply itself is 502, with the
  // gateway's own status in httpStatus.
  if (!result.ok || result.status >= 400) {
    AppendSmsLog(manager, msg::kMspaceChannel, msg::MspaceFailedStatus(result.status), msg::kMspaceFailedSummary, 1);
    return JsonReply({{"ok", false}, {"httpStatus", result.status}, {"error", msg::MspaceFailed(result.status)}},
                     502);
  }

  // With exceptions off, a body that is not JSON gives a discarded value, which fails is_object
  // and falls through to the last path.
  ordered_json parsed = ordered_json::parse(result.body, nullptr, false);
  if (parsed.is_object() && parsed.contains("message") && parsed["message"].is_array()) {
    long total = static_cast<long>(parsed["message"].size());
    long sent = 0;
    // Only a numeric 111 counts as accepted; the string "111" does not.
    for (const ordered_json& item : parsed["message"])
      if (item.is_object() && item.contains("status") && item["status"].is_number() && item["status"] == 111) ++sent;
    // Partial success is success: 1 of 3 gives ok true, while an empty array gives 0 of 0 and ok
    // false.
    AppendSmsLog(manager, msg::kMspaceChannel, sent >= 1 ? msg::kMspaceSentStatus : msg::kMspaceRejectedStatus,
                 msg::MspaceAcceptedSummary(sent, total), total);
    return JsonReply({{"ok", sent >= 1},
                      {"channel", "mspace"},
                      {"sentCount", sent},
                      {"totalCount", total},
                      {"mspaceResponse", std::move(parsed)},
                      {"message", msg::MspaceDispatched(sent, total)}});
  }
  AppendSmsLog(manager, msg::kMspaceChannel, msg::kMspaceDispatchedStatus, msg::kMspaceResponseReceived, 1);
  // The cut to 240 characters comes before the escaping, so it cannot split an escape sequence and
  // break the JSON around it.
  return JsonTextReply("{\"ok\":true,\"channel\":\"mspace\",\"message\":\"" +
                       std::string(msg::kMessageSentViaMspace) + "\",\"raw\":\"" +
                       JsonInside(FirstCharacters(result.body, 240)) + "\"}");
}

}  // namespace kodiva
