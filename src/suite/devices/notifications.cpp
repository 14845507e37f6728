/*
 * Records notifications in a stored log and, if allowed, passes them on to the desktop through
 * notify-send. A request is read into texts with defaults, trimmed, logged and only then shown, so
 * the log entry exists even when the desktop refuses. The suite lock is taken separately for
 * reading the setting and for changing the log, and is free while the external program runs.
 */
#include "suite/devices/notifications.h"

#include <mutex>

#include "common/clock.h"
#include "common/json_read.h"
#include "common/text.h"
#include "platform/process.h"
#include "suite/kestro_manager.h"
#include "suite/messages.h"
#include "suite/suite_reply.h"

namespace kodiva {

namespace {

// Title and body go as separate arguments after "--": no shell, and a text starting with
// "-" is not taken for an option.
bool ShowOnDesktop(const std::string& appName, const std::string& title, const std::string& body) {
  return RunProcessCapture({"notify-send", "--app-name=" + appName, "--", title, body}, kNotifySendTimeLimitMs)
      .Succeeded();
}

bool NotificationsEnabled(TKestroManager& manager) {
  std::lock_guard guard(manager.Lock());
  return JsonBody(manager.LoadIntegrations()).Flag("notificationsEnabled", true);
}

}  // namespace

void AppendNotification(TKestroManager& manager, const std::string& title, const std::string& body,
                        const std::string& kind) {
  // Loading, changing and saving happen under one lock, so that two notifications at once cannot
  // overwrite each other's entry.
  std::lock_guard guard(manager.Lock());
  ordered_json log = manager.LoadNotifications();
  log.insert(log.begin(), ordered_json{{"createdAt", NowLocalText("%Y-%m-%d %H:%M:%S")},
                                       {"title", title},
                                       {"body", body},
                                       {"kind", kind}});
  while (log.size() > kNotificationLogCap) log.erase(log.size() - 1);
  manager.SaveDataFile(data_file::kNotifications, log);
}

// False has three meanings: nothing to say, logged but not allowed on the desktop, or logged but
// not shown by it. A blank title is replaced by the application's name, while a blank body ends
// the call before anything is logged.
bool Notify(TKestroManager& manager, const std::string& title, const std::string& body, bool force,
            const std::string& kind) {
  std::string t = Trim(title);
  std::string b = Trim(body);
  if (t.empty()) t = manager.AppName();
  if (b.empty()) return false;
  bool enabled = NotificationsEnabled(manager);
  AppendNotification(manager, t, b, kind);
  // Force overrides only the user's setting; logging has already happened in either case.
  if (!force && !enabled) return false;
  return ShowOnDesktop(manager.AppName(), t, b);  // outside the lock: it may take seconds
}

SuiteReply HandleNotify(TKestroManager& manager, const ordered_json& body) {
  JsonBody posted(body);
  bool delivered = Notify(manager, posted.Text("title", manager.AppName()),
                          posted.Text("body", suite_msg::kDefaultNotificationBody), posted.Flag("force", false),
                          posted.Text("kind", "info"));
  // The reply is put together as text, so both message endings must stay free of characters that
  // JSON would need escaped.
  return JsonTextReply(std::string("{\"ok\":true,\"osDelivered\":") + (delivered ? "true" : "false") +
                       ",\"message\":\"Notification logged" +
                       (delivered ? suite_msg::kNotificationDispatched : suite_msg::kNotificationInApp) + ".\"}");
}

}  // namespace kodiva
