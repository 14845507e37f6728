/*
 * Builds the backup format's operations on byte strings from OpenSSL's random source and the
 * streaming classes of crypto_streams.h. The hashing functions feed a fresh stream object and turn
 * its result into hex or bytes, so no state passes between calls. Malformed text comes back as an
 * empty optional or false, while a failing random source throws.
 */
#include "suite/backup/primitives.h"

#include <openssl/rand.h>

#include <array>
#include <stdexcept>

#include "common/text.h"
#include "suite/backup/crypto_streams.h"

namespace kodiva {

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

Bytes RandomBytes(std::size_t count) {
  Bytes bytes(count, '\0');
  // RAND_bytes takes an int, so count must fit in one.
  if (count > 0 && RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), static_cast<int>(count)) != 1)
    throw std::runtime_error("No secure random bytes");
  return bytes;
}

std::string BytesToHex(std::string_view bytes) {
  std::string hex;
  hex.reserve(bytes.size() * 2);
  // Read as unsigned char, since a negative char from 0x80 up would give a negative index.
  for (unsigned char b : bytes) {
    hex += kHexDigits[b >> 4];
    hex += kHexDigits[b & 0x0F];
  }
  return hex;
}

std::optional<Bytes> HexToBytes(std::string_view text) {
  if (text.empty() || text.size() % 2 != 0) return std::nullopt;
  Bytes bytes;
  bytes.reserve(text.size() / 2);
  for (std::size_t i = 0; i < text.size(); i += 2) {
    int high = HexValue(text[i]);
    int low = HexValue(text[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    // The pair "4f" gives 4 << 4 | 15 = 79.
    bytes += static_cast<char>(high << 4 | low);
  }
  return bytes;
}

bool HexDigestEquals(std::string_view a, std::string_view b) {
  std::string left = ToLower(Trim(a));
  std::string right = ToLower(Trim(b));
  if (left.size() != 64 || right.size() != 64) return false;
  unsigned difference = 0;
  // Differences are collected over all 64 characters, with no early exit.
  for (std::size_t i = 0; i < 64; ++i) difference |= static_cast<unsigned char>(left[i] ^ right[i]);
  return difference == 0;
}

std::optional<Bytes> Base64Decode(std::string_view text) {
  Base64StreamDecoder decoder;
  Bytes out;
  if (!decoder.Update(text, out) || !decoder.Finish()) return std::nullopt;
  return out;
}

std::string Sha256Hex(std::string_view bytes) {
  Sha256Stream hash;
  hash.Update(bytes);
  return BytesToHex(DigestText(hash.Final()));
}

std::string HmacSha256Hex(std::string_view key, std::string_view message) {
  HmacSha256Stream mac(key);
  mac.Update(message);
  return BytesToHex(DigestText(mac.Final()));
}

BackupKeys DeriveBackupKeys(std::string_view passphrase, std::string_view salt) {
  // The order of label, passphrase and salt decides the keys, and each round puts the previous
  // hash first. With this first hash, 4097 are computed before the MAC key, which is hashed from
  // the final h.
  Sha256Stream first;
  first.Update(kEncryptionKeyLabel);
  first.Update(passphrase);
  first.Update(salt);
  Digest h = first.Final();
  for (int round = 0; round < kKeyDerivationRounds; ++round) {
    Sha256Stream next;
    next.Update(DigestText(h));
    next.Update(passphrase);
    next.Update(salt);
    h = next.Final();
  }
  Sha256Stream mac;
  mac.Update(kMacKeyLabel);
  mac.Update(DigestText(h));
  mac.Update(salt);
  return BackupKeys{Bytes(DigestText(h)), Bytes(DigestText(mac.Final()))};
}

Bytes KeystreamXor(std::string_view key, std::string_view iv, std::string_view data) {
  Bytes out(data);
  // A new cipher per call, so no keystream position carries over from an earlier one.
  KeystreamCipher cipher(key, iv);
  cipher.Apply(out.data(), out.size());
  return out;
}

}  // namespace kodiva
