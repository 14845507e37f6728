#include "ledger/zidi_db.h"

namespace kodiva {

std::int32_t TZidiDB::DispatchOutbox() {
  std::int64_t sent = 0;
  // Counted by the update itself, so the number reported is exactly the number marked.
  WriteError error = WriteAll([&](TZidiWrite& w) {
    w.Execute("UPDATE sms_outbox SET status = 'SENT' WHERE status = 'QUEUED';");
    sent = w.Query("SELECT changes() AS n;").Int("n");
  });
  if (error) throw sql::Error(*error);
  return static_cast<std::int32_t>(sent);
}

}  // namespace kodiva
