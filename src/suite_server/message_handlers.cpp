// Support tickets and error reports sent by the applications.

#include "api/json_reply.h"
#include "common/text.h"
#include "suite_server/field_rules.h"
#include "suite_server/handlers.h"
#include "suite_server/messages.h"

namespace kodiva::suite_host {

namespace {

// Lengths in bytes of the texts the applications send.
constexpr std::size_t kShortText = 200;
constexpr std::size_t kIdText = 64;
constexpr std::size_t kEmailText = 320;
constexpr std::size_t kSubjectText = 400;
constexpr std::size_t kLongText = 20000;
constexpr std::size_t kUrlText = 2048;

// The five identity members every application body starts with.
template <typename Record>
void ReadIdentity(const TFieldReader& fields, Record& record) {
  // The slug is the only identity member that must be present; the other four read as empty text
  // when missing. The first refusal throws, so the members after it are not looked at.
  record.appSlug = fields.RequiredText("app_slug", kIdText);
  RequireForm("app_slug", record.appSlug, IsAppSlug, msg::kSlugForm);
  record.appName = fields.Text("app_name", kShortText);
  record.appVersion = fields.Text("app_version", kIdText);
  record.os = fields.Text("os", kIdText);
  record.machineId = fields.Text("machine_id", kIdText);
}

}  // namespace

// The members keep their order after "ok": {{"ticket_ref", ref}} becomes {"ok": true,
// "ticket_ref": ...}. A member named "ok" would overwrite the true, so callers must not pass one.
void SendOk(ordered_json members, HttpResponse& response) {
  ordered_json reply{{"ok", true}};
  for (auto& [key, value] : members.items()) reply[key] = std::move(value);
  SendJson(DumpJson(reply), 200, response);
}

std::string AppOf(const TServerCall& call) {
  const std::string& app = call.params.at("app");
  RequireForm("app", app, IsAppSlug, msg::kSlugForm);
  return app;
}

ordered_json BodyObject(const InboundRequest& request) {
  // With exceptions switched off, a syntax error yields a discarded value. That is not an object,
  // so broken JSON, an empty body and an array all end in the same 400.
  ordered_json body = ordered_json::parse(request.body, nullptr, false);
  if (!body.is_object()) throw TInvalidInput(msg::kBodyNotObject, 400);
  return body;
}

// Reads and checks the complete ticket before it calls the store, so a refused ticket leaves
// nothing behind.
void SupportTicket(const TServerCall& call, HttpResponse& response) {
  ordered_json body = BodyObject(call.request);
  // The reader keeps a reference to body, which must outlive it.
  TFieldReader fields(body);
  TTicket ticket;
  ReadIdentity(fields, ticket);
  ticket.name = fields.RequiredText("name", kShortText);
  ticket.email = fields.Text("email", kEmailText);
  ticket.phone = fields.Text("phone", kIdText);
  ticket.subject = fields.Text("subject", kSubjectText);
  ticket.message = fields.RequiredText("message", kLongText);
  // A ticket the application kept while offline carries the reference and time it kept it under.
  ticket.clientRef = fields.Text("ticketRef", kIdText);
  ticket.clientCreatedAt = fields.Text("createdAt", kIdText);
  // The texts are already trimmed, so an email of blanks counts as none. Either of the two is
  // enough.
  if (ticket.email.empty() && ticket.phone.empty()) throw TInvalidInput(msg::kTicketNeedsContact);
  std::string ref = call.store.AddTicket(ticket);
  SendOk({{"ticket_ref", ref}}, response);
}

// Works as SupportTicket does, but demands nothing beyond the slug: a report without a message or
// stack is still stored.
void ErrorReport(const TServerCall& call, HttpResponse& response) {
  ordered_json body = BodyObject(call.request);
  TFieldReader fields(body);
  TErrorReport report;
  ReadIdentity(fields, report);
  report.section = fields.Text("section", kShortText);
  report.errorMessage = fields.Text("error_message", kLongText);
  report.errorStack = fields.Text("error_stack", kLongText);
  report.url = fields.Text("url", kUrlText);
  report.userAgent = fields.Text("user_agent", kUrlText);
  // The store's number for the report goes back as a JSON number, unlike a ticket's reference,
  // which is text.
  std::int64_t id = call.store.AddErrorReport(report);
  SendOk({{"report_id", id}}, response);
}

}  // namespace kodiva::suite_host
