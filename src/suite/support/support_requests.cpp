/*
 * Sends support tickets, provider requests and error reports to the suite server. Both kinds of
 * ticket go through SubmitTicket, which tries the server first and then keeps the ticket in the
 * tickets file with a synced mark; RunTicketPass, a step of the sync cycle, resends those still
 * unmarked. An error report is tried once and not kept. The manager's lock is held for work on the
 * file and not during a network exchange, so the file is read afresh after sending.
 */
#include "suite/support/support_requests.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <vector>

#include "common/clock.h"
#include "common/json_read.h"
#include "common/text.h"
#include "platform/http_client.h"
#include "suite/kestro_manager.h"
#include "suite/messages.h"
#include "suite/suite_reply.h"
#include "suite/suite_server.h"

namespace kodiva {

namespace {

// ReadSender fills these by position and all are strings, so a changed order would compile and mix
// up the members.
struct TicketSender {
  std::string name, email, phone, subject, message;
};

// The five members that say which installation speaks, first in every body sent.
ordered_json IdentityMembers(const TKestroManager& manager) {
  return ordered_json{{"app_slug", manager.AppSlug()},
                      {"app_name", manager.AppName()},
                      {"app_version", suite_server::kProductVersion},
                      {"os", TKestroManager::PlatformName()},
                      {"machine_id", manager.MachineId()}};
}

ordered_json TicketBody(const TKestroManager& manager, const TicketSender& sender) {
  ordered_json body = IdentityMembers(manager);
  body["name"] = sender.name;
  body["email"] = sender.email;
  body["phone"] = sender.phone;
  body["subject"] = sender.subject;
  body["message"] = sender.message;
  return body;
}

std::string SupportTicketUrl() { return TKestroManager::ApiBaseUrl() + suite_server::kSupportTicketPath; }

struct Delivery {
  bool delivered = false;
  std::string ticketRef;  // the server's reference, when it gave one
};

// Sent means the exchange happened and the server did not answer {"ok": false}; a reply that
// is not a JSON object still counts as received.
Delivery SendTicket(const std::string& text) {
  JsonCallResult result = JsonRequest("POST", SupportTicketUrl(), text);
  Delivery delivery{result.ok, ""};
  if (!result.ok) return delivery;
  ordered_json reply = ordered_json::parse(result.body, nullptr, false);
  if (!reply.is_object()) return delivery;
  JsonBody fields(reply);
  // An object without "ok" counts as refused too, as the fallback is false; the ticket then stays
  // unsynced and the ticket pass sends it again.
  if (!fields.Flag("ok", false)) {
    delivery.delivered = false;
    return delivery;
  }
  delivery.ticketRef = Trim(fields.Text("ticket_ref", ""));
  return delivery;
}

enum class FileState { Missing, Broken, Parsed };

struct TicketsFile {
  FileState state = FileState::Missing;
  ordered_json root;
};

// The tickets file without the other data files' fallback: a file that does not parse is
// reported as such, never taken for an empty list that a save would then overwrite.
TicketsFile ReadTicketsFile(const std::string& path) {
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return {};
  std::ifstream in(path, std::ios::binary);
  // A file that exists but cannot be opened gives empty text, which is not JSON, so it ends as
  // Broken like a damaged one.
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ordered_json root = ordered_json::parse(text, nullptr, false);
  if (root.is_discarded()) return {FileState::Broken, {}};
  return {FileState::Parsed, std::move(root)};
}

// An object with no "synced" member counts as unsynced; an element of another type is not sent,
// yet stays in the file.
bool IsUnsyncedTicket(const ordered_json& element) {
  return element.is_object() && !JsonBody(element).Flag("synced", false);
}

TicketSender ReadSender(const ordered_json& body) {
  JsonBody fields(body);
  return {Trim(fields.Text("name", "")), Trim(fields.Text("email", "")), Trim(fields.Text("phone", "")),
          Trim(fields.Text("subject", "")), Trim(fields.Text("message", ""))};
}

SuiteReply SubmitTicket(TKestroManager& manager, TicketSender sender) {
  // This refusal and the next go out with status 200, unlike the 422 for a missing provider name.
  if (sender.name.empty() || sender.message.empty())
    return JsonReply(RefusalJson(suite_msg::kTicketNeedsNameAndMessage));
  if (sender.email.empty() && sender.phone.empty()) return JsonReply(RefusalJson(suite_msg::kTicketNeedsContact));
  if (sender.subject.empty()) sender.subject = manager.AppName() + suite_msg::kSupportRequestSuffix;

  ordered_json ticket = TicketBody(manager, sender);
  // Kept only when the server gives no reference: at 14:05:09 it is "TCK-LOCAL-140509".
  std::string ref = "TCK-LOCAL-" + NowLocalText("%H%M%S");
  Delivery delivery = SendTicket(ticket.dump());  // no lock while the network is used
  if (!delivery.ticketRef.empty()) ref = delivery.ticketRef;

  std::lock_guard guard(manager.Lock());
  TicketsFile file = ReadTicketsFile(manager.TicketsPath());
  if (file.state == FileState::Broken) return RefusalReply(suite_msg::kTicketsFileDamaged, 500);
  // A missing file leaves root null, so the list starts empty.
  ordered_json tickets = file.root.is_array() ? std::move(file.root) : ordered_json::array();
  // Added after sending, so the first attempt goes without these three members, while a resend
  // takes the kept element whole and includes them.
  ticket["ticketRef"] = ref;
  ticket["synced"] = delivery.delivered;
  ticket["createdAt"] = NowLocalText("%Y-%m-%d %H:%M");
  // The newest ticket goes to the front and shifts the others, so a ticket's position cannot be
  // used to find it again later.
  tickets.insert(tickets.begin(), std::move(ticket));
  manager.SaveDataFile(data_file::kTickets, tickets);
  return JsonReply({{"ok", true}, {"synced", delivery.delivered}, {"ticketRef", ref}});
}

}  // namespace

SuiteReply SubmitSupportTicket(TKestroManager& manager, const ordered_json& body) {
  return SubmitTicket(manager, ReadSender(body));
}

SuiteReply SubmitProviderRequest(TKestroManager& manager, const ordered_json& body) {
  JsonBody fields(body);
  const std::string channel = Trim(fields.Text("channel", "SMS"));
  const std::string providerName = Trim(fields.Text("providerName", ""));
  const std::string country = Trim(fields.Text("country", ""));
  const std::string contact = Trim(fields.Text("contact", ""));
  const std::string notes = Trim(fields.Text("notes", ""));
  if (providerName.empty()) return RefusalReply(suite_msg::kProviderNameNeeded, 422);

  TicketSender sender;
  sender.name = Trim(fields.Text("businessName", manager.AppName() + " User"));
  sender.phone = contact;
  // A contact with "@" serves as both phone and email; any other is the phone alone, and a fixed
  // text fills the email.
  sender.email = contact.find('@') != std::string::npos ? contact : suite_msg::kProviderRequestEmail;
  // Channel SMS, provider Example and country Kenya give "[PROVIDER REQUEST] SMS: Example
  // (Kenya)".
  sender.subject = "[PROVIDER REQUEST] " + channel + ": " + providerName;
  if (!country.empty()) sender.subject += " (" + country + ")";
  sender.message = "Channel: " + channel + " | Provider: " + providerName + " | Region: " + country +
                   " | Contact: " + contact + " | Notes: " + notes;
  return SubmitTicket(manager, std::move(sender));
}

SuiteReply SubmitErrorReport(TKestroManager& manager, const ordered_json& body) {
  JsonBody fields(body);
  ordered_json report = IdentityMembers(manager);
  report["section"] = Trim(fields.Text("section", suite_msg::kDefaultErrorSection));
  report["error_message"] = Trim(fields.Text("error_message", suite_msg::kDefaultErrorMessage));
  report["error_stack"] = Trim(fields.Text("error_stack", ""));
  report["url"] = Trim(fields.Text("url", ""));
  report["user_agent"] = Trim(fields.Text("user_agent", ""));
  bool sent = JsonRequest("POST", TKestroManager::ApiBaseUrl() + suite_server::kErrorReportPath, report.dump()).ok;
  // "ok" is true even when sending failed; "sent" is the member that tells.
  return JsonReply({{"ok", true}, {"sent", sent}, {"message", suite_msg::ErrorReportMessage(sent)}});
}

void RunTicketPass(TKestroManager& manager) {
  std::vector<std::string> pending;  // each unsynced ticket's text as read, and as sent
  {
    // Held only while the texts are copied out, so other users of the lock do not wait for the
    // network.
    std::lock_guard guard(manager.Lock());
    TicketsFile file = ReadTicketsFile(manager.TicketsPath());
    if (file.state != FileState::Parsed || !file.root.is_array()) return;  // a damaged file is left alone
    for (const ordered_json& element : file.root)
      if (IsUnsyncedTicket(element)) pending.push_back(element.dump());
  }
  std::vector<std::string> delivered;
  // A kept ticket counts as received once an exchange happened, whatever the reply says.
  for (const std::string& text : pending)
    if (JsonRequest("POST", SupportTicketUrl(), text).ok) delivered.push_back(text);
  if (delivered.empty()) return;

  std::lock_guard guard(manager.Lock());
  TicketsFile file = ReadTicketsFile(manager.TicketsPath());
  if (file.state != FileState::Parsed || !file.root.is_array()) return;
  bool changed = false;
  for (ordered_json& element : file.root) {
    if (!IsUnsyncedTicket(element)) continue;
    // The text is the key: ordered_json keeps the order of members, so an untouched ticket dumps
    // to the same text as before. One changed meanwhile does not match, stays unsynced and goes
    // out again at a later pass.
    auto sent = std::find(delivered.begin(), delivered.end(), element.dump());
    if (sent == delivered.end()) continue;
    delivered.erase(sent);  // two identical tickets were sent twice, and are marked once each
    // Only the mark changes; the server's reply is not read for a reference, so the one kept at
    // first stays.
    element["synced"] = true;
    changed = true;
  }
  if (changed) manager.SaveDataFile(data_file::kTickets, file.root);
}

}  // namespace kodiva
