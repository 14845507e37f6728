#pragma once
// Desktop notifications: every notification goes into the in-app alert log (newest
// first, capped), and, when the user allows it, to the desktop's notification centre.

#include <string>

#include "api/routers.h"
#include "suite/json_store.h"

namespace kodiva {

class TKestroManager;

inline constexpr std::size_t kNotificationLogCap = 25;
inline constexpr int kNotifySendTimeLimitMs = 4500;

// Logs the notification and shows it on the desktop when notifications are enabled or
// force is set. An empty body does nothing. True when the desktop showed it.
bool Notify(TKestroManager& manager, const std::string& title, const std::string& body, bool force,
            const std::string& kind);
// Puts the entry at the front of the log and drops the oldest beyond the cap.
void AppendNotification(TKestroManager& manager, const std::string& title, const std::string& body,
                        const std::string& kind);
// POST /api/kestro/notify.
SuiteReply HandleNotify(TKestroManager& manager, const ordered_json& body);

}  // namespace kodiva
