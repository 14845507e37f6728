#pragma once
// The documents that describe this installation to the interface and to team devices.

#include <nlohmann/json.hpp>
#include <string>

namespace kodiva {

using ordered_json = nlohmann::ordered_json;
class TKestroManager;

// Identity, update state and the suite's stores as the interface shows them. Built under
// the suite lock.
ordered_json BuildInfoDocument(TKestroManager& manager);
// The short identity document a team device asks for, built as text in a fixed form.
std::string SyncPingText(const TKestroManager& manager);
// "http://address:port/": where phones on the same network reach this application.
std::string LanPhoneUrl(const TKestroManager& manager);

}  // namespace kodiva
