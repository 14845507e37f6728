#pragma once
// Text functions shared by several suite services.

#include <string>
#include <string_view>

namespace kodiva {

// SHA-256 of the text's bytes as 64 lower-case hex digits.
std::string Sha256HexOfText(std::string_view text);
// The characters 0-9 of the text, in order.
std::string DigitsOnly(std::string_view text);
// A secret as it may be shown: trimmed; empty stays empty; up to 8 characters give eight
// asterisks; longer gives its first 5 characters, "..." and its last 4.
std::string MaskSecret(std::string_view text);
// Percent-encodes every byte except A-Z a-z 0-9 - . _ ~ (upper-case hex).
std::string UrlEncode(std::string_view text);
std::string XmlEscape(std::string_view text);
// A Kenyan number in international form: 0700000001, 254700000001 and 700000001 all give
// +254700000001; other digits get a "+"; no digits give empty text.
std::string NormalizeKenyanPhone(std::string_view text);

// "KSM-" and 12 upper-case hex digits from the computer's and user's names and the
// application folder (with its trailing separator).
std::string ComputeMachineId(const std::string& computerName, const std::string& hostName, const std::string& user,
                             const std::string& userName, const std::string& baseDir);

// Trimmed, with one trailing "/" or "\" removed.
std::string WithoutTrailingSlash(std::string_view text);

// The host of an address such as "https://host:port/path": "host".
std::string UrlHost(std::string_view url);

}  // namespace kodiva
