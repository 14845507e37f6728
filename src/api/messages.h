#pragma once
// Sentences the API says to the user on its own: the ledger API's before any ledger
// operation runs, and the HTTP server's and the request guard's.

#include <cstddef>
#include <string>

namespace kodiva::msg {

inline std::string TextTooLong(const std::string& what, std::size_t limit) {
  return "Please shorten the " + what + " to at most " + std::to_string(limit) + " characters.";
}

// A payment recorded beside others in one transaction, when another one's failure undid them all.
inline constexpr const char* kSharedWriteLost =
    "The ledger could not save this payment, so nothing was recorded. Please try again.";

inline constexpr const char* kOutboxSendBusy = "The SMS outbox is already being sent. Try again in a moment.";
inline constexpr const char* kOutboxSendUnavailable = "SMS sending is not set up on this computer.";
inline std::string OutboxSent(std::size_t sent, std::size_t total) {
  return "Sent " + std::to_string(sent) + " of " + std::to_string(total) + " queued SMS.";
}

}  // namespace kodiva::msg

namespace kodiva::server_text {

inline constexpr const char* kBusy = "The server is busy. Please try again in a moment.";
inline constexpr const char* kTooLarge = "The request is too large.";
inline constexpr const char* kTooSlow = "The request took too long to arrive.";
inline constexpr const char* kUnreadable = "The request could not be read.";
inline constexpr const char* kTooDeep = "The request is nested too deeply to be read.";
inline constexpr const char* kRepeatedHeader = "The request named its host or origin more than once and was refused.";
inline constexpr const char* kForeignOrigin =
    "This request came from another website and was refused. Open Kodiva from its own address.";
inline constexpr const char* kForeignHost =
    "This request named a host that is not this computer and was refused. Open Kodiva by its IP address or as "
    "localhost.";

}  // namespace kodiva::server_text
