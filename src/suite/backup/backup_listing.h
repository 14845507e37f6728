#pragma once
// What the backup screen lists: the backups in a folder, newest first, and the cloud-drive
// folders and mounted volumes on this computer that could hold a second copy.

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace kodiva {

using ordered_json = nlohmann::ordered_json;

// One entry per "*.kstbkp" file of the folder (any application's), newest name first.
ordered_json ListBackupFolder(const std::string& folder, const std::string& location, const std::string& appSlug);

struct DriveCandidate {
  std::string name;
  std::string root;
};

// The places a cloud-drive client or a removable drive shows up, in the order they are offered:
// the sync folders under home, then each volume mounted for the user.
std::vector<DriveCandidate> CloudDriveCandidates(const std::string& home, const std::string& user);
// The candidates that exist, each once (letter case ignored), with the folder to propose.
ordered_json DetectCloudDrives(const std::vector<DriveCandidate>& candidates, const std::string& appSlug);

}  // namespace kodiva
