#pragma once
// The status and JSON reply of a backup operation, for the route to send.

#include <nlohmann/json.hpp>
#include <string>

namespace kodiva {

struct TBackupOutcome {
  int status = 200;
  nlohmann::ordered_json reply;
};

inline TBackupOutcome BackupRefusal(const std::string& message, int status) {
  return {status, nlohmann::ordered_json{{"ok", false}, {"error", message}}};
}

}  // namespace kodiva
