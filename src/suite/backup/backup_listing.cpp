/*
 * Turns folders on disk into the JSON arrays the backup screen shows. ListBackupFolder describes
 * the backup files of one folder, while CloudDriveCandidates proposes possible places without
 * checking the ones under home and DetectCloudDrives keeps those that exist. Filesystem calls take
 * an error_code, so a missing or unreadable folder shortens the result instead of throwing.
 * Nothing is cached: each call looks at the disk again.
 */
#include "suite/backup/backup_listing.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <set>

#include "common/text.h"
#include "suite/backup/envelope.h"
#include "suite/backup/messages.h"
#include "suite/suite_text.h"

namespace kodiva {

namespace fs = std::filesystem;

namespace {

// Gives an empty text when the time cannot be read, for instance because the file vanished after
// it was listed. The formatted time takes 19 characters, so it fits the buffer, and strftime's
// return value is used as the length.
std::string ModifiedAt(const fs::path& file) {
  std::error_code ec;
  fs::file_time_type written = fs::last_write_time(file, ec);
  if (ec) return "";
  std::time_t moment = std::chrono::system_clock::to_time_t(std::chrono::file_clock::to_sys(written));
  std::tm local{};
  localtime_r(&moment, &local);
  char text[32];
  return std::string(text, std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local));
}

std::string InFolder(const std::string& folder, const std::string& name) {
  return folder.ends_with('/') ? folder + name : folder + "/" + name;
}

}  // namespace

ordered_json ListBackupFolder(const std::string& folder, const std::string& location, const std::string& appSlug) {
  ordered_json entries = ordered_json::array();
  std::string trimmed = Trim(folder);
  std::error_code ec;
  if (trimmed.empty() || !fs::is_directory(trimmed, ec)) return entries;
  std::vector<std::string> names;
  // A failed open or increment sets ec and ends the loop, so the names gathered up to then are
  // still listed.
  for (fs::directory_iterator it(trimmed, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (it->is_regular_file(ec) && ToLower(name).ends_with(kBackupExtension)) names.push_back(name);
  }
  // Sorted ascending without regard to case and then walked backwards, which puts the newest first
  // because the time is part of the name; the modification time plays no role in the order.
  std::sort(names.begin(), names.end(), [](const auto& a, const auto& b) { return ToLower(a) < ToLower(b); });
  std::string appPrefix = ToLower(appSlug) + "_";
  for (auto it = names.rbegin(); it != names.rend(); ++it) {
    std::string fullPath = InFolder(trimmed, *it);
    // A size that cannot be read is reported as 0, and the entry stays in the list.
    std::error_code sizeError;
    std::uintmax_t size = fs::file_size(fullPath, sizeError);
    entries.push_back({{"fileName", *it},
                       {"fullPath", fullPath},
                       {"location", location},
                       {"matchesApp", ToLower(*it).starts_with(appPrefix)},
                       {"modifiedAt", ModifiedAt(fullPath)},
                       {"sizeBytes", sizeError ? 0 : size}});
  }
  return entries;
}

std::vector<DriveCandidate> CloudDriveCandidates(const std::string& home, const std::string& user) {
  std::vector<DriveCandidate> candidates;
  std::string base = WithoutTrailingSlash(home);
  if (!base.empty()) {
    for (const auto& [name, folder] : {std::pair{"Google Drive", "Google Drive"}, std::pair{"Google Drive", "My Drive"},
                                       std::pair{"OneDrive", "OneDrive"}, std::pair{"Dropbox", "Dropbox"},
                                       std::pair{"Nextcloud", "Nextcloud"}, std::pair{"pCloud Drive", "pCloudDrive"}})
      candidates.push_back({name, base + "/" + folder});
  }
  if (!Trim(user).empty()) {
    // Both mount roots are tried because distributions differ in which one they use; one that does
    // not exist adds nothing.
    for (const std::string& mounts : {"/media/" + Trim(user), "/run/media/" + Trim(user)}) {
      std::error_code ec;
      std::vector<fs::path> volumes;
      for (fs::directory_iterator it(mounts, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_directory(ec)) volumes.push_back(it->path());
      // Directory iteration has no defined order, so sorting keeps the offers stable between
      // calls.
      std::sort(volumes.begin(), volumes.end());
      for (const fs::path& volume : volumes) candidates.push_back({volume.filename().string(), volume.string()});
    }
  }
  return candidates;
}

ordered_json DetectCloudDrives(const std::vector<DriveCandidate>& candidates, const std::string& appSlug) {
  ordered_json drives = ordered_json::array();
  std::set<std::string> accepted;
  for (const DriveCandidate& candidate : candidates) {
    std::string root = WithoutTrailingSlash(candidate.root);
    std::error_code ec;
    // The insert comes last in the condition, so only an existing folder claims its name. With
    // "/media/u/Disk" and "/media/u/Disk/" both offered, the second is dropped.
    if (root.empty() || !fs::is_directory(root, ec) || !accepted.insert(ToLower(root)).second) continue;
    drives.push_back({{"name", candidate.name},
                      {"path", root + "/" + backup_msg::kProposedFolder + "/" + appSlug},
                      {"root", root}});
  }
  return drives;
}

}  // namespace kodiva
