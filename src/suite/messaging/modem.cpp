/*
 * Drives a GSM modem through an AT command dialogue, and routes an SMS request either to that
 * modem or to Mspace. HandleSmsSend checks the posted fields and copies the integration settings
 * before anything is sent. SendViaModem then splits the recipients, normalizes each number and
 * runs one separate SendOneSms dialogue per number. The outcomes are counted into a single reply
 * and, when at least one message went out, a single log entry.
 */
#include "suite/messaging/modem.h"

#include <mutex>
#include <sstream>

#include "common/json_read.h"
#include "common/text.h"
#include "platform/serial_port.h"
#include "suite/kestro_manager.h"
#include "suite/messaging/messages.h"
#include "suite/messaging/mspace.h"
#include "suite/messaging/sms_log.h"
#include "suite/suite_reply.h"
#include "suite/suite_text.h"

namespace kodiva {

namespace {

namespace msg = messaging_msg;

constexpr char kCtrlZ = 26;
constexpr char kEscape = 27;

// Result codes stand on lines of their own, so a message echoed back that merely contains
// "OK" or "ERROR" is not taken for the modem's verdict.
bool HasResultLine(const std::string& answer, bool error) {
  // Splitting at the line feed leaves a carriage return on modem lines, which Trim takes off
  // before the comparison: "AT+CMGF=1\r\r\nOK\r\n" yields the lines "AT+CMGF=1" and "OK".
  std::istringstream lines(answer);
  std::string line;
  while (std::getline(lines, line, '\n')) {
    line = Trim(line);
    // The numbered errors carry a code after the prefix, as in "+CMS ERROR: 500", so they are
    // matched by their start; "ERROR" and "OK" must be the whole line.
    if (error ? (line == "ERROR" || line.starts_with("+CMS ERROR") || line.starts_with("+CME ERROR")) : line == "OK")
      return true;
  }
  return false;
}

bool HasVerdict(const std::string& answer) { return HasResultLine(answer, true) || HasResultLine(answer, false); }

// Ctrl-Z would end the message early and Escape would cancel it.
std::string WithoutDialogueBytes(const std::string& message) {
  std::string text;
  for (char c : message)
    if (c != kCtrlZ && c != kEscape) text += c;
  return text;
}

}  // namespace

ModemOutcome SendOneSms(const std::string& device, const std::string& phone, const std::string& message,
                        const TModemTimings& timings) {
  std::optional<SerialPort> port = SerialPort::Open(device);
  if (!port) return ModemOutcome::CannotOpen;
  std::string answer;
  if (!port->Write("AT+CMGF=1\r", timings.writeLimit)) return ModemOutcome::NoAnswer;
  // This answer is only collected here; an error in it is caught by the check that follows the
  // recipient step.
  answer += port->Read(timings.afterTextMode, HasVerdict);
  if (!port->Write("AT+CMGS=\"" + phone + "\"\r", timings.writeLimit)) return ModemOutcome::NoAnswer;
  // The prompt for the text need not end in a newline, so ">" is looked for anywhere rather than
  // as a line.
  answer += port->Read(timings.afterRecipient, [](const std::string& got) {
    return got.find('>') != std::string::npos || HasResultLine(got, true);
  });
  if (HasResultLine(answer, true)) return ModemOutcome::Refused;
  if (!port->Write(WithoutDialogueBytes(message) + kCtrlZ, timings.writeLimit)) return ModemOutcome::NoAnswer;
  // Kept apart from the earlier answer, because the "OK" to AT+CMGF=1 would otherwise count as
  // proof that the message was sent.
  std::string verdict = port->Read(timings.forVerdict, HasVerdict);
  if (HasResultLine(verdict, true)) return ModemOutcome::Refused;
  return HasResultLine(verdict, false) ? ModemOutcome::Sent : ModemOutcome::NoAnswer;
}

std::string SerialDevicePath(const std::string& port) {
  std::string trimmed = Trim(port);
  return trimmed.starts_with("/") ? trimmed : "/dev/" + trimmed;
}

std::vector<std::string> SplitRecipients(const std::string& recipients) {
  std::vector<std::string> items;
  std::string item;
  bool quoted = false;
  // A quotation mark only switches the state and is dropped, so "a,b",c gives the two items a,b
  // and c.
  for (char c : recipients) {
    if (c == '"') {
      quoted = !quoted;
    } else if (c == ',' && !quoted) {
      items.push_back(Trim(item));
      item.clear();
    } else {
      item += c;
    }
  }
  // The last item has no comma after it. Empty input therefore gives one empty item, and a
  // trailing comma adds one.
  items.push_back(Trim(item));
  return items;
}

SuiteReply SendViaModem(TKestroManager& manager, const ordered_json& integrations, const std::string& port,
                        const std::string& recipients, const std::string& message) {
  std::string chosen = Trim(port);
  if (chosen.empty()) chosen = Trim(JsonBody(integrations).Text("modemPort", ""));
  if (chosen.empty()) return RefusalReply(msg::kNoModemPort, 422);

  std::vector<std::string> items = SplitRecipients(recipients);
  // Counts items that are skipped below as well: three items with one unusable number and one
  // refusal are reported as 1 of 3.
  long total = static_cast<long>(items.size());
  long sent = 0;
  for (const std::string& item : items) {
    std::string phone = NormalizeKenyanPhone(item);
    if (phone.empty()) continue;
    if (SendOneSms(SerialDevicePath(chosen), phone, message) == ModemOutcome::Sent) ++sent;
  }
  // One sent message is enough for an ok reply; with none, the request is refused and nothing is
  // logged.
  if (sent == 0) return RefusalReply(msg::ModemDidNotRespond(chosen), 422);
  AppendSmsLog(manager, msg::ModemChannel(chosen), msg::kModemSentStatus, msg::ModemSummary(sent, total), total);
  return JsonReply({{"ok", true},
                    {"channel", "modem"},
                    {"sentCount", sent},
                    {"totalCount", total},
                    {"message", msg::ModemSent(sent, total, chosen)}});
}

SuiteReply HandleSmsSend(TKestroManager& manager, const ordered_json& body) {
  JsonBody posted(body);
  std::string recipients = Trim(posted.Text("recipients", posted.Text("recipient", "")));
  std::string message = Trim(posted.Text("message", ""));
  if (recipients.empty() || message.empty()) return RefusalReply(msg::kRecipientsAndMessageRequired, 422);
  ordered_json integrations;
  {
    // The lock covers only the copy, so other requests are not held up during a slow dialogue.
    std::lock_guard guard(manager.Lock());
    integrations = manager.LoadIntegrations();
  }
  std::string channel =
      ToLower(Trim(posted.Text("channel", JsonBody(integrations).Text("defaultSmsChannel", "mspace"))));
  // Any channel other than "modem", even an unknown one, goes to Mspace.
  if (channel == "modem")
    return SendViaModem(manager, integrations, posted.Text("modemPort", ""), recipients, message);
  return SendViaMspace(manager, body, integrations, recipients, message);
}

}  // namespace kodiva
