#pragma once
// Every sentence staff access control says to the user, and the audit events it writes, in one place.

#include <string>

namespace kodiva::access_msg {

// Gate refusals.
inline constexpr const char* kSignInRequired = "Please sign in with your staff account to perform this action.";
inline constexpr const char* kExportDenied = "Your account does not have permission to export or download data.";
inline constexpr const char* kReadOnly = "Your account has read-only access and cannot create or modify records.";
inline constexpr const char* kRestricted = "This action is restricted by your administrator.";

// Sign-in.
inline constexpr const char* kUserNotFound = "User account not found.";
inline constexpr const char* kSuspended = "This staff account is currently suspended. Contact your administrator.";
inline constexpr const char* kIncorrectPin = "Incorrect PIN. Please try again.";

// After five wrong PINs in a row the account waits before its next attempt.
inline std::string TooManyAttempts(long long waitSeconds) {
  std::string wait = waitSeconds < 120 ? std::to_string(waitSeconds) + (waitSeconds == 1 ? " second" : " seconds")
                                       : std::to_string((waitSeconds + 59) / 60) + " minutes";
  return "Too many incorrect PINs. Please wait " + wait + " before trying again.";
}

// Administration.
inline constexpr const char* kAdminRequired =
    "Administrator permission or Admin PIN is required to update users and roles.";
inline constexpr const char* kOwnerMustRemain = "At least one active Owner / Administrator account must remain enabled.";
inline constexpr const char* kOwnerPinFirst =
    "Set a 4-8 digit PIN on your Owner / Administrator account before turning on Staff Access.";

// Audit actors and events.
inline constexpr const char* kSystemActor = "System";
inline constexpr const char* kStaffActor = "Staff";
inline constexpr const char* kAdminActor = "Admin";
inline constexpr const char* kFailedPinEvent = "Failed PIN sign-in attempt blocked";
inline constexpr const char* kSignedOutEvent = "Signed out / locked workstation";
inline constexpr const char* kDefaultSaveNote = "Updated staff users, roles & screen permissions";
inline std::string SignedInEvent(const std::string& roleId) { return "Signed in (" + roleId + ")"; }

}  // namespace kodiva::access_msg
