/*
 * Lists the text messages still queued and marks them sent, all together or one by id. Only the
 * status column changes here, and a database error is thrown rather than returned.
 */
#include "ledger/zidi_db.h"

namespace kodiva {

std::int32_t TZidiDB::DispatchOutbox() {
  std::int64_t sent = 0;
  // Counted by the update itself, so the number reported is exactly the number marked.
  WriteError error = WriteAll([&](TZidiWrite& w) {
    w.Execute("UPDATE sms_outbox SET status = 'SENT' WHERE status = 'QUEUED';");
    // changes() reports the latest update on this connection, so it has to be read before any
    // other write.
    sent = w.Query("SELECT changes() AS n;").Int("n");
  });
  if (error) throw sql::Error(*error);
  return static_cast<std::int32_t>(sent);
}

std::vector<TOutboxMessage> TZidiDB::QueuedOutbox() {
  std::vector<TOutboxMessage> messages;
  for (TZidiQuery q = NewQuery(
           "SELECT id, recipient_phone, unit_code, message_body FROM sms_outbox WHERE status = 'QUEUED' ORDER BY id;");
       !q.Eof(); q.Next())
    messages.push_back({q.Int("id"), q.Text("recipient_phone"), q.Text("unit_code"), q.Text("message_body")});
  return messages;
}

bool TZidiDB::MarkOutboxSent(std::int64_t id) {
  std::int64_t marked = 0;
  WriteError error = WriteAll([&](TZidiWrite& w) {
    // The status condition makes a second call for the same id change no row and return false.
    w.Execute("UPDATE sms_outbox SET status = 'SENT' WHERE id = :id AND status = 'QUEUED';", {{"id", id}});
    marked = w.Query("SELECT changes() AS n;").Int("n");
  });
  if (error) throw sql::Error(*error);
  return marked == 1;
}

}  // namespace kodiva
