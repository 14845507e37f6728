/*
 * Turns a provider name, its stored settings and a message into either a ready HTTP request or a
 * refusal text, without any network access. PlanSms, PlanEmail and PlanWhatsApp follow the same
 * path: check that the needed credentials are filled, build the provider's body, and hand it to
 * Call with the address from ProviderBaseUrl or the settings. Bodies are JSON or URL-encoded
 * forms, and each value needs the escaping of its own format. An unknown provider name ends in a
 * refusal.
 */
#include "suite/messaging/provider_requests.h"

#include "common/base64.h"
#include "common/json_read.h"
#include "common/text.h"
#include "suite/messaging/messages.h"
#include "suite/messaging/provider_hosts.h"
#include "suite/suite_text.h"

namespace kodiva {

namespace {

namespace msg = messaging_msg;

constexpr const char* kForm = "application/x-www-form-urlencoded";
constexpr const char* kJson = "application/json";

// A provider's stored credentials, each member trimmed.
class Credentials {
 public:
  // Keeps a reference and not a copy, so the settings object must outlive this one; each plan
  // function uses it only within its own call.
  explicit Credentials(const ordered_json& config) : config_(config) {}
  std::string operator[](const char* key) const { return Trim(JsonBody(config_).Text(key, "")); }
  // A value made only of blanks is trimmed to nothing and so counts as missing.
  bool AllSet(std::initializer_list<const char*> keys) const {
    for (const char* key : keys)
      if ((*this)[key].empty()) return false;
    return true;
  }

 private:
  const ordered_json& config_;
};

// The call stays empty, which is how a refusal is told from a plan that can be sent.
ProviderPlan Refused(std::string refusal) { return ProviderPlan{std::nullopt, std::move(refusal), ""}; }

// The form flag sets only the content type; the caller must already have encoded the body to
// match. The method stays at its default, POST, and every provider is asked to answer in JSON.
ProviderPlan Call(std::string url, std::string body, bool form, std::vector<std::string> headers,
                  std::string label = "") {
  OutboundCall call;
  call.url = std::move(url);
  call.body = std::move(body);
  call.contentType = form ? kForm : kJson;
  call.accept = kJson;
  call.headers = std::move(headers);
  return ProviderPlan{std::move(call), "", std::move(label)};
}

// HTTP Basic authentication joins the two parts with a colon before encoding them, so the user
// part must not contain one.
std::string BasicAuth(const std::string& user, const std::string& secret) {
  return "Authorization: Basic " + Base64Encode(user + ":" + secret);
}

std::string Bearer(const std::string& token) { return "Authorization: Bearer " + token; }

std::string TwilioMessagesUrl(const std::string& accountSid) {
  return ProviderBaseUrl(ProviderHost::Twilio) + "/2010-04-01/Accounts/" + accountSid + "/Messages.json";
}

// Encoding matters for the numbers too: a bare "+" in a form body is read as a space, so it has to
// travel as %2B.
std::string TwilioForm(const std::string& to, const std::string& from, const std::string& message) {
  return "To=" + UrlEncode(to) + "&From=" + UrlEncode(from) + "&Body=" + UrlEncode(message);
}

// A number already written as a WhatsApp address stays as it is.
std::string WhatsAppAddress(const std::string& number, const std::string& otherwise) {
  return number.starts_with("whatsapp:") ? number : otherwise;
}

}  // namespace

// Dumps the text as a complete JSON string and takes off the outer quotation marks: a"b is dumped
// as "a\"b" and returned as a\"b. Empty text is dumped as two quotation marks and returned empty.
// The result must be placed between quotation marks by the caller.
std::string JsonInside(const std::string& text) {
  std::string quoted = ordered_json(text).dump(-1, ' ', false, ordered_json::error_handler_t::replace);
  return quoted.substr(1, quoted.size() - 2);
}

ProviderPlan PlanSms(const std::string& provider, const ordered_json& config, const std::string& recipient,
                     const std::string& message, const std::string& appName) {
  Credentials c(config);
  if (provider == "africastalking") {
    if (!c.AllSet({"username", "apiKey"})) return Refused(msg::kAfricasTalkingMissing);
    std::string username = c["username"];
    // The comparison ignores case, so "Sandbox" also selects the sandbox host, but the user name
    // is sent as it was stored.
    ProviderHost host =
        ToLower(username) == "sandbox" ? ProviderHost::AfricasTalkingSandbox : ProviderHost::AfricasTalking;
    std::string body = "username=" + UrlEncode(username) + "&to=" + UrlEncode(recipient) +
                       "&message=" + UrlEncode(message);
    // Without a stored sender the field is left out altogether instead of being sent empty.
    if (!c["senderId"].empty()) body += "&from=" + UrlEncode(c["senderId"]);
    return Call(ProviderBaseUrl(host) + "/version1/messaging", body, true, {"apiKey: " + c["apiKey"]},
                "Africa's Talking");
  }
  if (provider == "twilio") {
    if (!c.AllSet({"accountSid", "authToken", "fromNumber"})) return Refused(msg::kTwilioMissing);
    return Call(TwilioMessagesUrl(c["accountSid"]), TwilioForm(recipient, c["fromNumber"], message), true,
                {BasicAuth(c["accountSid"], c["authToken"])}, "Twilio");
  }
  if (provider == "vonage") {
    if (!c.AllSet({"apiKey", "apiSecret"})) return Refused(msg::kVonageMissing);
    // The application's name stands in as the sender when none is stored.
    std::string senderId = c["senderId"].empty() ? appName : c["senderId"];
    ordered_json body = {{"api_key", c["apiKey"]},
                         {"api_secret", c["apiSecret"]},
                         {"from", senderId},
                         {"to", DigitsOnly(recipient)},
                         {"text", message}};
    // The object is dumped whole, so its values are escaped here and must not go through
    // JsonInside first, which would escape them twice.
    return Call(ProviderBaseUrl(ProviderHost::Vonage) + "/sms/json",
                body.dump(-1, ' ', false, ordered_json::error_handler_t::replace), false, {}, "Vonage");
  }
  if (provider == "clicksend") {
    if (!c.AllSet({"username", "apiKey"})) return Refused(msg::kClickSendMissing);
    // This body is put together as text, so both inserted values need JsonInside; a quotation mark
    // or line break in the message would otherwise end the string early or make the JSON invalid.
    std::string body = "{\"messages\":[{\"source\":\"kestro\",\"body\":\"" + JsonInside(message) + "\",\"to\":\"" +
                       JsonInside(recipient) + "\"}]}";
    return Call(ProviderBaseUrl(ProviderHost::ClickSend) + "/v3/sms/send", body, false,
                {BasicAuth(c["username"], c["apiKey"])}, "ClickSend");
  }
  return Refused(msg::kUnsupportedSmsProvider);
}

ProviderPlan PlanEmail(const std::string& provider, const ordered_json& config, const std::string& recipient,
                       const std::string& subject, const std::string& message, const std::string& appName) {
  Credentials c(config);
  std::string apiKey = c["apiKey"];
  std::string from = c["fromEmail"];
  std::string name = Trim(JsonBody(config).Text("fromName", appName));
  // Tested before the provider name, so an unknown provider with no key gets this refusal and not
  // the one at the end.
  if (apiKey.empty() || from.empty()) return Refused(msg::kSaveEmailKeyAndFrom);
  // Escaped once for the JSON providers. The Mailgun branch must use the plain parameters instead.
  std::string to = JsonInside(recipient), subj = JsonInside(subject), text = JsonInside(message);
  if (provider == "resend")
    return Call(ProviderBaseUrl(ProviderHost::Resend) + "/emails",
                "{\"from\":\"" + JsonInside(name) + " <" + JsonInside(from) + ">\",\"to\":[\"" + to +
                    "\"],\"subject\":\"" + subj + "\",\"text\":\"" + text + "\"}",
                false, {Bearer(apiKey)});
  if (provider == "sendgrid")
    return Call(ProviderBaseUrl(ProviderHost::SendGrid) + "/v3/mail/send",
                "{\"personalizations\":[{\"to\":[{\"email\":\"" + to + "\"}]}],\"from\":{\"email\":\"" +
                    JsonInside(from) + "\",\"name\":\"" + JsonInside(name) + "\"},\"subject\":\"" + subj +
                    "\",\"content\":[{\"type\":\"text/plain\",\"value\":\"" + text + "\"}]}",
                false, {Bearer(apiKey)});
  if (provider == "brevo")
    return Call(ProviderBaseUrl(ProviderHost::Brevo) + "/v3/smtp/email",
                "{\"sender\":{\"email\":\"" + JsonInside(from) + "\",\"name\":\"" + JsonInside(name) +
                    "\"},\"to\":[{\"email\":\"" + to + "\"}],\"subject\":\"" + subj + "\",\"textContent\":\"" + text +
                    "\"}",
                false, {"api-key: " + apiKey});
  // The one e-mail provider here that takes a form. It URL-encodes the unescaped values, since
  // JSON escapes would show up as backslashes in the mail.
  if (provider == "mailgun") {
    // The domain is part of the request path, so no address can be formed without it.
    std::string domain = c["domain"];
    if (domain.empty()) return Refused(msg::kEnterMailgunDomain);
    return Call(ProviderBaseUrl(ProviderHost::Mailgun) + "/v3/" + domain + "/messages",
                "from=" + UrlEncode(name + " <" + from + ">") + "&to=" + UrlEncode(recipient) +
                    "&subject=" + UrlEncode(subject) + "&text=" + UrlEncode(message),
                true, {BasicAuth("api", apiKey)});
  }
  if (provider == "postmark")
    return Call(ProviderBaseUrl(ProviderHost::Postmark) + "/email",
                "{\"From\":\"" + JsonInside(from) + "\",\"To\":\"" + to + "\",\"Subject\":\"" + subj +
                    "\",\"TextBody\":\"" + text + "\"}",
                false, {"X-Postmark-Server-Token: " + apiKey});
  return Refused(msg::kChooseEmailProvider);
}

ProviderPlan PlanWhatsApp(const std::string& provider, const ordered_json& config, const std::string& recipient,
                          const std::string& message) {
  Credentials c(config);
  // The recipient is reduced to digits, so "+1 555 0100" is sent as "15550100".
  if (provider == "meta_cloud") {
    if (!c.AllSet({"phoneNumberId", "accessToken"})) return Refused(msg::kMetaCloudMissing);
    return Call(ProviderBaseUrl(ProviderHost::MetaGraph) + "/v21.0/" + c["phoneNumberId"] + "/messages",
                "{\"messaging_product\":\"whatsapp\",\"to\":\"" + DigitsOnly(recipient) +
                    "\",\"type\":\"text\",\"text\":{\"body\":\"" + JsonInside(message) + "\"}}",
                false, {Bearer(c["accessToken"])});
  }
  if (provider == "twilio_wa") {
    if (!c.AllSet({"accountSid", "authToken", "fromNumber"})) return Refused(msg::kTwilioWaMissing);
    // The two fallbacks differ. The recipient is rebuilt from its digits, "1 555 0100" becoming
    // "whatsapp:+15550100", while the stored sender only gains the prefix and must already contain
    // its "+".
    std::string to = WhatsAppAddress(recipient, "whatsapp:+" + DigitsOnly(recipient));
    std::string from = WhatsAppAddress(c["fromNumber"], "whatsapp:" + c["fromNumber"]);
    return Call(TwilioMessagesUrl(c["accountSid"]), TwilioForm(to, from, message), true,
                {BasicAuth(c["accountSid"], c["authToken"])});
  }
  if (provider == "ultramsg") {
    if (!c.AllSet({"instanceUrl", "accessToken"})) return Refused(msg::kUltraMsgMissing);
    // The stored link is used as the complete address with nothing appended. The token goes into
    // both the body and the Authorization header.
    return Call(c["instanceUrl"],
                "{\"token\":\"" + JsonInside(c["accessToken"]) + "\",\"to\":\"" + JsonInside(recipient) +
                    "\",\"body\":\"" + JsonInside(message) + "\"}",
                false, {Bearer(c["accessToken"])});
  }
  return Refused(msg::kUnsupportedWhatsAppProvider);
}

}  // namespace kodiva
