#pragma once
// The backup's cryptographic primitives on byte strings: random bytes, hex and Base64
// forms, SHA-256, HMAC-SHA-256, the passphrase-based key pair and the keystream cipher.
// They report failure only through their results; the sentences a user sees come from
// the envelope reader.

#include <optional>
#include <string>
#include <string_view>

namespace kodiva {

using Bytes = std::string;  // raw bytes

struct BackupKeys {
  Bytes encryptionKey;  // 32 bytes
  Bytes macKey;         // 32 bytes
};

// The derivation labels: part of the file format, the same in every build that reads
// another's backups.
inline constexpr std::string_view kEncryptionKeyLabel = "KSTBKP1_EK|";
inline constexpr std::string_view kMacKeyLabel = "KSTBKP1_MK|";
inline constexpr int kKeyDerivationRounds = 4096;

// From the operating system's secure source.
Bytes RandomBytes(std::size_t count);

std::string BytesToHex(std::string_view bytes);  // lower case
// Nothing for an empty or odd-length text or a character outside 0-9, a-f, A-F.
std::optional<Bytes> HexToBytes(std::string_view text);
// True when both, trimmed and lower-cased, are the same 64 characters; the time taken
// does not depend on where they differ.
bool HexDigestEquals(std::string_view a, std::string_view b);

std::string Base64Encode(std::string_view bytes);
// Lenient: surrounding white space trimmed, characters outside the alphabet (line breaks,
// spaces) skipped; an empty text gives no bytes. Nothing when what remains is not Base64.
std::optional<Bytes> Base64Decode(std::string_view text);

std::string Sha256Hex(std::string_view bytes);
std::string HmacSha256Hex(std::string_view key, std::string_view message);

BackupKeys DeriveBackupKeys(std::string_view passphrase, std::string_view salt);
Bytes KeystreamXor(std::string_view key, std::string_view iv, std::string_view data);

}  // namespace kodiva
