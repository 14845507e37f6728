// The backup's primitives: text forms, digests, the key pair and the keystream.

#include "suite/backup/primitives.h"

#include <gtest/gtest.h>

#include <cctype>

#include "suite/backup/crypto_streams.h"

namespace kodiva {
namespace {

// Checks the building blocks under the envelope one by one: hex and Base64 text, digest
// comparison, SHA-256 and HMAC, the keystream and the key derivation. Known vectors and results
// rebuilt by hand from Sha256Hex pin the format, so a change that still round-trips but could no
// longer open existing backups fails here. The streaming forms are held against the one-shot
// functions.
TEST(BackupPrimitivesTest, HexToBytes) {
  struct Case {
    std::string text;
    std::optional<Bytes> bytes;
  };
  // Empty text, an odd number of digits and blanks are all refused; upper and lower case may be
  // mixed. The expected bytes carry an explicit length because a zero byte would otherwise end the
  // literal.
  const Case cases[] = {
      {"", std::nullopt},
      {"0aF", std::nullopt},
      {"0g", std::nullopt},
      {"0a FF", std::nullopt},
      {"0aFF", Bytes("\x0a\xff", 2)},
      {"00ff7F", Bytes("\x00\xff\x7f", 3)},
  };
  for (const Case& c : cases) EXPECT_EQ(HexToBytes(c.text), c.bytes) << c.text;
  EXPECT_EQ(BytesToHex(Bytes("\x0a\xff\x00", 3)), "0aff00");
}

TEST(BackupPrimitivesTest, HexDigestEquals) {
  const std::string digest = Sha256Hex("abc");
  std::string upper = digest;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  std::string lastDiffers = digest;
  // Only the last digit differs, so a comparison that stops early would call the two equal.
  lastDiffers.back() = lastDiffers.back() == '0' ? '1' : '0';
  struct Case {
    std::string a, b;
    bool equal;
  };
  // Case and outer blanks are ignored, but both sides must be full digests of 64 digits. Two equal
  // prefixes or two empty texts do not match, so a missing digest cannot pass for a correct one.
  const Case cases[] = {
      {digest, digest, true},
      {digest, upper, true},
      {"  " + digest + "\n", digest, true},
      {digest.substr(0, 63), digest.substr(0, 63), false},  // a prefix is no digest
      {digest.substr(0, 63), digest, false},
      {digest, lastDiffers, false},
      {"", "", false},
  };
  for (const Case& c : cases) EXPECT_EQ(HexDigestEquals(c.a, c.b), c.equal) << c.a << " / " << c.b;
}

TEST(BackupPrimitivesTest, Base64DecodeIsLenientAboutBlanksOnly) {
  const Bytes data = "Kodiva backup \x01\x02\xff payload of some length";
  const std::string text = Base64Encode(data);
  std::string broken;
  // Breaking after every 10 characters puts line ends inside the groups of four.
  for (std::size_t i = 0; i < text.size(); i += 10) broken += text.substr(i, 10) + "\r\n";
  struct Case {
    std::string text;
    std::optional<Bytes> bytes;
  };
  // Empty text is valid here and gives no bytes, unlike in HexToBytes. Padding may be left out,
  // but a lone "Q" holds 6 bits, too few for one byte.
  const Case cases[] = {
      {"", Bytes()},
      {"  \n\t ", Bytes()},
      {text, data},
      {broken, data},
      {"  " + text + "  ", data},
      {"QQ==", Bytes("A")},
      {"QQ", Bytes("A")},
      {"Q", std::nullopt},
      {"QQ==QQ==", std::nullopt},  // data after the padding
      {"QQ===", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(Base64Decode(c.text), c.bytes) << c.text;
  EXPECT_EQ(Base64Encode(""), "");
  EXPECT_EQ(Base64Encode("foob"), "Zm9vYg==");
}

TEST(BackupPrimitivesTest, StreamsGiveTheOneShotResultWhateverThePieces) {
  Bytes data;
  // The cast keeps the low 8 bits, and as 37 is odd the values run through all 256 bytes.
  for (int i = 0; i < 1000; ++i) data += static_cast<char>(i * 37);
  // The sizes lie on and around the 3-byte groups of Base64 and the 32-byte blocks of the
  // keystream, where carrying a remainder over can go wrong.
  for (std::size_t piece : {1u, 2u, 3u, 5u, 31u, 32u, 33u, 64u, 999u}) {
    Base64StreamEncoder encoder;
    std::string text;
    // A fresh cipher for each size, because it remembers its place in the keystream.
    KeystreamCipher cipher(Bytes(32, 'k'), Bytes(16, 'i'));
    Bytes sealed;
    for (std::size_t at = 0; at < data.size(); at += piece) {
      text += encoder.Update(std::string_view(data).substr(at, piece));
      Bytes part = data.substr(at, piece);
      // Works in place, so it is given a copy and data stays intact for the comparison.
      cipher.Apply(part.data(), part.size());
      sealed += part;
    }
    // Gives out what is left over with its padding: 1000 bytes are 333 groups of three and one
    // byte more.
    text += encoder.Final();
    EXPECT_EQ(text, Base64Encode(data)) << piece;
    EXPECT_EQ(sealed, KeystreamXor(Bytes(32, 'k'), Bytes(16, 'i'), data)) << piece;
  }
}

TEST(BackupPrimitivesTest, DigestsMatchThePublishedVectors) {
  EXPECT_EQ(Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(HmacSha256Hex("Jefe", "what do ya want for nothing?"),
            "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
  // A key of 131 bytes is longer than the 64-byte block of SHA-256, so HMAC hashes it first.
  EXPECT_EQ(HmacSha256Hex(Bytes(131, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First"),
            "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54");
}

TEST(BackupPrimitivesTest, KeystreamBlocksAreTheDigestOfKeyIvAndABigEndianCounter) {
  const Bytes key(32, '\x11');
  const Bytes iv(16, '\x22');
  const Bytes zeros(70, '\0');
  // XOR with zeros leaves the bare keystream.
  Bytes stream = KeystreamXor(key, iv, zeros);
  ASSERT_EQ(stream.size(), 70u);
  EXPECT_EQ(BytesToHex(stream.substr(0, 32)), Sha256Hex(key + iv + Bytes(8, '\0')));
  EXPECT_EQ(BytesToHex(stream.substr(32, 32)), Sha256Hex(key + iv + Bytes(7, '\0') + "\x01"));
  // Of the third block only 70 - 64 = 6 bytes are used, which are 12 hex digits.
  EXPECT_EQ(BytesToHex(stream.substr(64)), Sha256Hex(key + iv + Bytes(7, '\0') + "\x02").substr(0, 12));
}

TEST(BackupPrimitivesTest, KeystreamRoundTripsAtBlockEdges) {
  const Bytes key = RandomBytes(32);
  const Bytes iv = RandomBytes(16);
  for (std::size_t size : {0u, 1u, 31u, 32u, 33u, 64u, 65u}) {
    Bytes data = RandomBytes(size);
    Bytes sealed = KeystreamXor(key, iv, data);
    EXPECT_EQ(sealed.size(), size);
    // Random data of one byte would equal its sealed form once in 256 runs; from 16 bytes on,
    // chance can be ruled out.
    if (size >= 16) {
      EXPECT_NE(sealed, data);
    }
    // XOR with the same keystream undoes itself, so one function both seals and opens.
    EXPECT_EQ(KeystreamXor(key, iv, sealed), data) << size;
  }
}

TEST(BackupPrimitivesTest, DerivedKeysAreStableAndHangOnEverySaltByte) {
  const Bytes salt = Bytes("0123456789abcdef");
  BackupKeys keys = DeriveBackupKeys("mango tree", salt);
  EXPECT_EQ(keys.encryptionKey.size(), 32u);
  EXPECT_EQ(keys.macKey.size(), 32u);
  EXPECT_NE(keys.encryptionKey, keys.macKey);
  BackupKeys again = DeriveBackupKeys("mango tree", salt);
  EXPECT_EQ(again.encryptionKey, keys.encryptionKey);
  EXPECT_EQ(again.macKey, keys.macKey);

  // The chain by hand: 1 + 4096 rounds, then the MAC key from the other label.
  std::string h = *HexToBytes(Sha256Hex(Bytes(kEncryptionKeyLabel) + "mango tree" + salt));
  // Each round hashes the previous digest together with the password and the salt again.
  for (int i = 0; i < kKeyDerivationRounds; ++i) h = *HexToBytes(Sha256Hex(h + "mango tree" + salt));
  EXPECT_EQ(keys.encryptionKey, h);
  EXPECT_EQ(BytesToHex(keys.macKey), Sha256Hex(Bytes(kMacKeyLabel) + h + salt));

  // Samples the first, a middle and the last of the 16 salt bytes.
  for (std::size_t at : {0u, 7u, 15u}) {
    Bytes other = salt;
    other[at] = static_cast<char>(other[at] ^ 1);
    BackupKeys changed = DeriveBackupKeys("mango tree", other);
    EXPECT_NE(changed.encryptionKey, keys.encryptionKey) << at;
    EXPECT_NE(changed.macKey, keys.macKey) << at;
  }
  EXPECT_NE(DeriveBackupKeys("Mango tree", salt).encryptionKey, keys.encryptionKey);
  // An empty password is accepted at this level; the minimum length is enforced by the callers.
  EXPECT_EQ(DeriveBackupKeys("", salt).encryptionKey.size(), 32u);
}

TEST(BackupPrimitivesTest, RandomBytes) {
  EXPECT_TRUE(RandomBytes(0).empty());
  EXPECT_EQ(RandomBytes(33).size(), 33u);
  // Two equal draws of 16 bytes are practically impossible unless the generator repeats itself.
  EXPECT_NE(RandomBytes(16), RandomBytes(16));
}

}  // namespace
}  // namespace kodiva
