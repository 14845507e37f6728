/*
 * Plain functions without shared state that clean, mask, encode or hash text and return the result
 * as new text. The hash throws when it cannot be computed, and so does the machine id, which is
 * built on it. The same five inputs give the same machine id each time.
 */
#include "suite/suite_text.h"

#include <openssl/evp.h>

#include <stdexcept>

#include "common/text.h"

namespace kodiva {

namespace {
// Never change: every machine id derives from it.
constexpr std::string_view kMachineIdLabel = "KODIVA-ID|";
// Stops the build when an edit changes the label's length; an edit that keeps the length passes
// unnoticed.
static_assert(kMachineIdLabel.size() == 10);

constexpr char kLowerHex[] = "0123456789abcdef";
constexpr char kUpperHex[] = "0123456789ABCDEF";
}  // namespace

std::string Sha256HexOfText(std::string_view text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr) != 1)
    throw std::runtime_error("SHA-256 is not available");
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) {
    // High four bits first: byte 175 gives "af".
    hex += kLowerHex[digest[i] >> 4];
    hex += kLowerHex[digest[i] & 15];
  }
  return hex;
}

std::string DigitsOnly(std::string_view text) {
  std::string digits;
  for (char c : text)
    if (c >= '0' && c <= '9') digits += c;
  return digits;
}

std::string MaskSecret(std::string_view text) {
  std::string secret = Trim(text);
  if (secret.empty()) return {};
  if (secret.size() <= 8) return "********";
  return secret.substr(0, 5) + "..." + secret.substr(secret.size() - 4);
}

std::string UrlEncode(std::string_view text) {
  std::string out;
  for (char c : text) {
    // Unsigned, so that bytes above 127 also give table places from 0 to 15: "é" in UTF-8 becomes
    // "%C3%A9".
    auto byte = static_cast<unsigned char>(c);
    bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
                 c == '_' || c == '~';
    if (plain) {
      out += c;
    } else {
      out += '%';
      out += kUpperHex[byte >> 4];
      out += kUpperHex[byte & 15];
    }
  }
  return out;
}

std::string XmlEscape(std::string_view text) { return EscapeMarkup(text, true); }

std::string NormalizeKenyanPhone(std::string_view text) {
  std::string d = DigitsOnly(text);
  // Each of the three tests names its own length, so at most one applies: "0712 345 678" has ten
  // digits and gives "+254712345678".
  if (d.size() == 10 && d[0] == '0') return "+254" + d.substr(1);
  if (d.size() == 12 && d.starts_with("254")) return "+" + d;
  if (d.size() == 9 && (d[0] == '7' || d[0] == '1')) return "+254" + d;
  if (!d.empty()) return "+" + d;
  return {};
}

std::string ComputeMachineId(const std::string& computerName, const std::string& hostName, const std::string& user,
                             const std::string& userName, const std::string& baseDir) {
  // The bars keep "ab" and "c" apart from "a" and "bc". A change in one part, the folder included,
  // gives another id.
  std::string hardwareKey = computerName + "|" + hostName + "|" + user + "|" + userName + "|" + baseDir;
  return "KSM-" + ToUpper(Sha256HexOfText(std::string(kMachineIdLabel) + hardwareKey).substr(0, 12));
}

std::string WithoutTrailingSlash(std::string_view text) {
  std::string out = Trim(text);
  if (!out.empty() && (out.back() == '/' || out.back() == '\\')) out.pop_back();
  return out;
}

std::string UrlHost(std::string_view url) {
  std::size_t start = url.find("://");
  start = start == std::string_view::npos ? 0 : start + 3;
  std::size_t end = url.find_first_of("/?#", start);
  std::string_view authority = url.substr(start, end == std::string_view::npos ? url.npos : end - start);
  if (std::size_t at = authority.rfind('@'); at != authority.npos) authority.remove_prefix(at + 1);
  // A bracketed IPv6 address has colons of its own, so text with "]" is kept whole, port included.
  if (std::size_t colon = authority.rfind(':'); colon != authority.npos && authority.find(']') == authority.npos)
    authority = authority.substr(0, colon);
  return std::string(authority);
}

}  // namespace kodiva
