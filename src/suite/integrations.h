#pragma once
// Integration settings: the credentials and preferences the suite uses to reach outside
// services and devices. Secrets are stored only in the owner-only data file and are
// never shown back: the interface sees a masked view.

#include <nlohmann/json.hpp>
#include <string>

namespace kodiva {

using ordered_json = nlohmann::ordered_json;

inline constexpr const char* kDefaultMspaceEndpoint = "https://api.mspace.co.ke/smsapi/v2/sendtext";
// The role team sync replays the team's queued actions with, until the owner chooses another.
inline constexpr const char* kDefaultSyncReplayRole = "cashier";

// The store a missing or unreadable file gives.
ordered_json IntegrationDefaults();
// What the interface may see: no secret, only whether it is set and its mask.
ordered_json BuildIntegrationsView(const ordered_json& store);
// Applies the posted settings to the store: an empty secret keeps the stored one, a clear
// flag empties it, texts are trimmed and put in their case, keys of other kinds ignored.
void ApplyIntegrationSettings(ordered_json& store, const ordered_json& body);
// The role id stored for team sync's replay, or the default.
std::string SyncReplayRole(const ordered_json& store);

}  // namespace kodiva
