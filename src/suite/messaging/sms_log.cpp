/*
 * Adds one entry to the stored SMS log by loading the whole list, inserting at the front, trimming
 * the end and saving it back.
 */
#include "suite/messaging/sms_log.h"

#include <mutex>

#include "common/clock.h"
#include "suite/kestro_manager.h"

namespace kodiva {

void AppendSmsLog(TKestroManager& manager, const std::string& channel, const std::string& status,
                  const std::string& summary, long recipientCount) {
  // Held from load to save, since two senders working from the same loaded list would otherwise
  // lose one of the entries.
  std::lock_guard guard(manager.Lock());
  ordered_json log = manager.LoadSmsLog();
  log.insert(log.begin(), ordered_json{{"createdAt", NowLocalText("%Y-%m-%d %H:%M:%S")},
                                       {"channel", channel},
                                       {"recipients", recipientCount},
                                       {"status", status},
                                       {"summary", summary}});
  while (log.size() > kSmsLogCap) log.erase(log.size() - 1);
  manager.SaveDataFile(data_file::kSmsLog, log);
}

}  // namespace kodiva
