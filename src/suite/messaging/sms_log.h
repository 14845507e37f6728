#pragma once
// The SMS log: the last gateway and modem dispatches, newest first, for the info document.

#include <cstddef>
#include <string>

namespace kodiva {

class TKestroManager;

inline constexpr std::size_t kSmsLogCap = 50;

// Puts the entry at the front of the log and drops the oldest beyond the cap, all under the suite lock.
void AppendSmsLog(TKestroManager& manager, const std::string& channel, const std::string& status,
                  const std::string& summary, long recipientCount);

}  // namespace kodiva
