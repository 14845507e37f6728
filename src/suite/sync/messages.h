#pragma once
// Every sentence team sync says to the user, in one place.

#include <string>

namespace kodiva::sync_msg {

inline constexpr const char* kRoomCredentialsNeeded =
    "Enter your Team Sync Code and Team Sync Password (at least 4 characters each) first.";
inline constexpr const char* kLocalStateUnreadable = "Could not read local application state for cloud sync.";
inline constexpr const char* kCannotConnect =
    "Could not connect to Kestro Cloud Sync. Please check your internet connection.";
inline constexpr const char* kReplyUnreadable = "Could not complete Cloud Sync right now. Please try again.";
inline std::string SyncCompleted(int applied) {
  return "Cloud Sync completed (" + std::to_string(applied) + " mobile action(s) merged).";
}

// The in-memory account that replays the team's queued actions, as the audit and gate see it.
inline constexpr const char* kReplayAccountName = "Team sync (phones)";

}  // namespace kodiva::sync_msg
