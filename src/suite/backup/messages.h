/*
 * Holds the wording of backups and restores, as constants for fixed text and small functions where
 * values go in. Some constants are only a beginning or an ending: a trailing colon or open
 * parenthesis waits for the caller's text, and a leading space for something in front. The
 * constants are plain character pointers, so one side of a + must be a std::string. The functions
 * insert their text arguments unchanged.
 */
#pragma once
// Every sentence and fixed text of backups and restores, in one place.

#include <string>

namespace kodiva::backup_msg {

// The envelope reader.
inline constexpr const char* kNotABackup = "This file is not a valid Kestro backup copy.";
inline constexpr const char* kIncomplete = "This backup file appears incomplete.";
inline constexpr const char* kDamagedOrIncomplete = "This backup file appears damaged or incomplete.";
// RestoreFrom gives this with status 403 when the envelope is no longer intact after reading. It
// names both causes, so the user is not told which one applies.
inline constexpr const char* kWrongPasswordOrDamaged = "Incorrect backup password or damaged backup file.";

// Files and databases.
inline constexpr const char* kCouldNotCreateDirectory = "Could not create directory: ";
inline constexpr const char* kCopyIncomplete = "Backup copy appears incomplete.";
inline constexpr const char* kCopyNotOpenable = "Backup copy could not be opened.";

// Restore.
inline constexpr const char* kEnterPasswordToRestore = "Enter your backup password to unlock and restore this backup.";
inline constexpr const char* kUploadNotDecodable = "Uploaded backup file could not be decoded.";
inline constexpr const char* kSelectedFileUnreadable = "Selected backup archive file could not be read from folder.";
inline constexpr const char* kSelectBackup = "Select a saved backup from the list or choose a backup file to restore.";
// RestoreFrom chooses this when the archive's magic text differs from the expected one; it does
// not compare the version field.
inline constexpr const char* kUnsupportedVersion = "Unsupported backup archive version.";
// Given when files is missing or not an array. An empty array passes and restores 0 files.
inline constexpr const char* kNoRestorableFiles = "Backup archive contains no restorable files.";
// RestoreFrom passes archiveSlug trimmed and lower-cased, so the sentence may spell it differently
// from the archive.
inline std::string ForeignApp(const std::string& archiveSlug, const std::string& appSlug) {
  return "This backup belongs to '" + archiveSlug + "' and cannot be restored into '" + appSlug + "'.";
}
// The entry's data could not be decoded, whereas EntryDigestMismatch means that it decoded but its
// SHA-256 differs.
inline std::string EntryUndecodable(const std::string& name) { return "This backup file appears damaged (" + name + ")."; }
inline std::string EntryDigestMismatch(const std::string& name) {
  return "Backup file appears damaged or incomplete (" + name + ").";
}
inline std::string RecordsNotRestored(const std::string& name, const std::string& message) {
  return "Could not restore your records (" + name + "): " + message;
}
// Starts with a space because RestoreFrom puts the app name directly in front.
inline constexpr const char* kRestoredTitle = " Backup Restored";
// An empty createdAt still gives a whole sentence: with a count of 3 it reads "Restored 3 record
// file(s) from backup taken earlier."
inline std::string RestoredBody(int count, const std::string& createdAt) {
  return "Restored " + std::to_string(count) + " record file(s) from backup taken " +
         (createdAt.empty() ? std::string("earlier") : createdAt) + ".";
}
inline std::string RestoredMessage(const std::string& createdAt) {
  return "Backup (" + (createdAt.empty() ? std::string("saved") : createdAt) + ") restored safely!";
}

// Runs.
inline constexpr const char* kEnterPasswordToBackUp = "Enter a backup password of at least 4 characters.";
// This and the next three texts end inside an open parenthesis, which the caller has to fill and
// close.
inline constexpr const char* kSavedEverywhere = "Backup saved safely to Device, Your Drive & Remote Cloud (";
inline constexpr const char* kSavedDeviceAndCloud = "Backup saved safely to Device & Remote Cloud (";
inline constexpr const char* kSavedDeviceAndDrive = "Backup saved safely to Device & Your Drive folder (";
inline constexpr const char* kSavedDevice = "Backup saved safely on this device (";
inline std::string DriveUnreachable(const std::string& fileName, const std::string& error) {
  return "Saved on this device (" + fileName + "), but your Drive / shared folder was unreachable: " + error;
}
// Spaces at both ends let it stand between a finished sentence and the note.
inline constexpr const char* kRemoteCloudNote = " Remote Cloud note: ";
inline constexpr const char* kLocalWriteFailed = "Local folder write failed: ";
inline std::string CouldNotSave(const std::string& folder, const std::string& error) {
  return "Could not save backup to " + folder + " (" + error + ").";
}
// Tells the same as CouldNotSave, but the error comes last, after a colon, and brings its own
// ending.
inline std::string CouldNotSaveBody(const std::string& folder, const std::string& error) {
  return "Could not save backup to " + folder + ": " + error;
}
inline constexpr const char* kScheduledSavedTitle = " Scheduled Backup Saved";
inline constexpr const char* kSavedTitle = " Backup Saved";
inline constexpr const char* kFailedTitle = " Backup Failed";

// The cloud vault.
inline constexpr const char* kVaultUnreachable =
    "Could not connect to Remote Cloud right now. Your backup is still saved safely on this device.";
// A status of 503 gives "Remote Cloud upload did not complete (code 503)."
inline std::string VaultUploadIncomplete(long status) {
  return "Remote Cloud upload did not complete (code " + std::to_string(status) + ").";
}
inline constexpr const char* kVaultFileUnreadable = "The saved backup file could not be read for the Remote Cloud upload.";
inline constexpr const char* kVaultListUnreachable =
    "Could not connect to Remote Cloud right now. Check your internet connection.";
inline constexpr const char* kVaultSelectBackup = "Select a Remote Cloud backup to restore.";
inline constexpr const char* kVaultRestorePassword =
    "Enter your Backup Password (at least 4 characters) to unlock and restore this cloud backup.";
inline constexpr const char* kVaultDownloadUnreachable =
    "Could not download backup from Remote Cloud. Check your internet connection.";
inline constexpr const char* kVaultUnreadable = "Could not read Remote Cloud backup.";
inline constexpr const char* kVaultEmptyCopy = "Remote Cloud backup copy was empty.";
inline constexpr const char* kVaultMissingId = "Missing backup ID.";
inline constexpr const char* kVaultDeleteUnreachable = "Could not connect to Remote Cloud right now.";
inline constexpr const char* kDefaultDeviceName = "Windows PC";

// Settings and status.
inline constexpr const char* kPasswordBeforeSchedule =
    "Set a backup password (at least 4 characters) before turning on automatic backups.";
inline constexpr const char* kOnThisDevice = "On This Device";
inline constexpr const char* kSharedFolder = "Your Drive / Shared Folder";
inline constexpr const char* kProposedFolder = "Kestro Backups";

// Download.
inline constexpr const char* kInvalidFileName = "Invalid backup filename.";
inline constexpr const char* kFileNotFound = "Backup archive file not found on disk.";

}  // namespace kodiva::backup_msg
