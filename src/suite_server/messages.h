/*
 * Supplies the wording of the server's refusals and its usage text, so that handlers pick a
 * sentence and add only the status. The Field functions build a sentence around a member's name.
 * The Form constants are fragments, not sentences: RequireForm hands one to FieldInvalid, which
 * sets it between "must be" and a full stop. They therefore start without a capital and end
 * without a stop.
 */
#pragma once
// Every sentence the suite server says, in one place.

#include <string>

namespace kodiva::suite_host::msg {

inline constexpr const char* kUnknownPath = "Unknown request.";
inline constexpr const char* kWrongMethod = "This address does not take that method.";
// BodyObject sends this with status 400, not the 422 that TInvalidInput takes by default.
inline constexpr const char* kBodyNotObject = "The request body must be a JSON object.";
inline constexpr const char* kNoSuchRelease = "No such release has been published.";
// For a release the store knows but whose file cannot be opened; kNoSuchRelease is for one the
// store does not find. Both go out as 404.
inline constexpr const char* kReleaseFileMissing = "The release file is missing on the server.";
inline constexpr const char* kStoreFailed = "The server could not store or read its data. Try again later.";
inline constexpr const char* kTicketNeedsContact = "A ticket needs an email or a phone number to reply to.";
inline constexpr const char* kBadHost = "The request's Host header is not a valid host name.";

// One sentence for a wrong code and a wrong password, so the reply does not tell which of them
// failed.
inline constexpr const char* kRoomRefused = "Wrong team room code or password.";
inline constexpr const char* kActionPathRefused = "A team room only queues ledger actions (paths under /api/).";
// The 500 is part of the text, unlike the number in VaultFull, which the caller passes in.
inline constexpr const char* kRoomFull = "This team room already holds 500 actions waiting for the office computer.";

inline constexpr const char* kVaultPasswordNeeded =
    "A Backup Password of at least 4 characters is needed to reach Remote Cloud backups.";
inline constexpr const char* kVaultNoMatch = "No Remote Cloud backup matches this id, account and Backup Password.";
inline std::string VaultFull(long long most) {
  return "This Remote Cloud account already keeps " + std::to_string(most) +
         " backups under this Backup Password. Delete older ones to make room.";
}

inline std::string FieldRequired(const std::string& field) { return "\"" + field + "\" is required."; }
// For a member that is present with another JSON type, such as a number; a missing or null one
// gets FieldRequired if it is needed at all.
inline std::string FieldNotText(const std::string& field) { return "\"" + field + "\" must be text."; }
// limit is in bytes, so a letter that takes two bytes in UTF-8 counts twice.
inline std::string FieldTooLong(const std::string& field, std::size_t limit) {
  return "\"" + field + "\" is longer than " + std::to_string(limit) + " bytes.";
}
// With "os" and kOsForm this reads: "os" must be lower-case letters, digits, and so on.
inline std::string FieldInvalid(const std::string& field, const std::string& expected) {
  return "\"" + field + "\" must be " + expected + ".";
}

// What each identifier must look like, as said in the refusals.
inline constexpr const char* kSlugForm = "lower-case letters, digits, \"-\" or \"_\" (at most 64)";
// The limits named in these forms repeat those in the checks of field_rules.cpp, here the 32 of
// IsOsName; change both together.
inline constexpr const char* kOsForm =
    "lower-case letters, digits, \".\", \"-\" or \"_\" (at most 32), such as linux-x64";
inline constexpr const char* kRoomCodeForm = "4 to 64 capital letters, digits, \"-\" or \"_\"";
// Sent for a passkey that is too short; one over 128 bytes is refused earlier with FieldTooLong.
inline constexpr const char* kPasskeyForm = "4 to 128 characters";
inline constexpr const char* kProofForm = "64 lower-case hex digits";
inline constexpr const char* kBase64Form = "Base64 text";
inline constexpr const char* kVersionForm = "a version such as 1.2.0 (up to four numbers separated by dots)";

// The command line.
inline constexpr const char* kUsage =
    "Usage:\n"
    "  kestro-suite-server [--port N] [--data DIR] [--public-url URL]\n"
    "  kestro-suite-server publish --app SLUG --os OS --version V --file PATH [--notes TEXT] [--data DIR]\n"
    "  kestro-suite-server tickets [--data DIR]\n"
    "  kestro-suite-server error-reports [--data DIR]\n";

}  // namespace kodiva::suite_host::msg
