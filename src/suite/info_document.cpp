/*
 * Gathers the installation's identity, update state, settings and logs into one JSON document for
 * the interface, and builds a much shorter identity text for team devices. The large document is
 * read from the manager and its stores under a single hold of the suite lock, so its parts belong
 * to the same moment. Both use the same helper for the phone address.
 */
#include "suite/info_document.h"

#include <mutex>

#include "api/json_reply.h"
#include "suite/integrations.h"
#include "suite/json_store.h"
#include "suite/kestro_manager.h"
#include "suite/messages.h"
#include "suite/suite_server.h"

namespace kodiva {

namespace {

ordered_json AboutObject() {
  ordered_json about = ordered_json::object();
  // The ordered JSON type keeps the members in the order of the table.
  for (const auto& [key, value] : suite_msg::kAbout) about[key] = value;
  return about;
}

ordered_json UpdateObject(const TUpdateState& update) {
  return ordered_json{
      {"status", update.status},
      {"currentVersion", suite_server::kProductVersion},
      {"latestVersion", update.latestVersion},
      {"releaseNotes", update.releaseNotes},
      {"readyToRestart", update.status == "ready_to_restart" && !update.pendingUpdateScript.empty()},
  };
}

}  // namespace

std::string LanPhoneUrl(const TKestroManager& manager) {
  return "http://" + manager.LanAddress() + ":" + std::to_string(manager.Port()) + "/";
}

ordered_json BuildInfoDocument(TKestroManager& manager) {
  std::lock_guard guard(manager.Lock());
  ordered_json info{
      {"ok", true},
      {"appSlug", manager.AppSlug()},
      {"appName", manager.AppName()},
      {"version", suite_server::kProductVersion},
      {"platform", TKestroManager::PlatformName()},
      {"machineId", manager.MachineId()},
      {"lanPhoneURL", LanPhoneUrl(manager)},
      {"productPageURL", TKestroManager::ApiBaseUrl() + suite_server::ProductPagePath(manager.AppSlug())},
      {"about", AboutObject()},
      {"update", UpdateObject(manager.UpdateState())},
      {"integrations", BuildIntegrationsView(manager.LoadIntegrations())},
      {"businessProfile", manager.LoadBusiness()},
      {"notifications", manager.LoadNotifications()},
  };
  // With exceptions turned off, text that does not parse gives a discarded value, which is not an
  // object. The hardware member is then left out, for example when the snapshot is empty.
  ordered_json hardware = ordered_json::parse(manager.HardwareSnapshot(), nullptr, false);
  if (hardware.is_object()) info["hardware"] = std::move(hardware);
  info["smsLogs"] = manager.LoadSmsLog();
  // A tickets file that does not parse shows as no tickets rather than failing the whole document.
  info["tickets"] = LoadJsonStore(manager.TicketsPath(), JsonRoot::Array, [] { return ordered_json::array(); });
  return info;
}

// Takes no lock itself. The name is escaped because it may hold quotes, and the port is written as
// a number, without quotes.
std::string SyncPingText(const TKestroManager& manager) {
  return std::string("{\"ok\":true,\"appSlug\":\"") + manager.AppSlug() + "\",\"appName\":\"" +
         JsonEscape(manager.AppName()) + "\",\"version\":\"" + suite_server::kProductVersion + "\",\"machineId\":\"" +
         manager.MachineId() + "\",\"port\":" + std::to_string(manager.Port()) + ",\"lanPhoneURL\":\"" +
         LanPhoneUrl(manager) + "\"}";
}

}  // namespace kodiva
