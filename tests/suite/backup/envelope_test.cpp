// The sealed envelope: its layout, every refusal of the reader in order, and the
// streaming writer against the whole-buffer reader.

#include "suite/backup/envelope.h"

#include <gtest/gtest.h>

#include <ctime>

#include "suite/backup/messages.h"

namespace kodiva {
namespace {

// Seals a small archive text under a password, takes the envelope apart by hand and opens it
// again. The envelope is one line of text: magic, salt, IV, MAC and Base64 ciphertext, joined by
// '|'. A reader must first find that shape and decode the fields; only then can it derive the keys
// from the salt and compare the MAC, which is why format errors and a wrong password give
// different messages. The streaming writer has to produce the same format from pieces.
const std::string kArchive = R"({"magic":"KESTRO_BACKUP_ARCHIVE_V1","appSlug":"kodiva","files":[]})";

TEST(BackupEnvelopeTest, LayoutAndMacOverTheRawBytes) {
  std::string envelope = EncryptBackupText(kArchive, "pass1234");
  ASSERT_TRUE(envelope.starts_with("KSTBKP1|"));
  EXPECT_EQ(envelope[kEnvelopeMacOffset - 1], '|');
  EXPECT_EQ(envelope[kEnvelopeMacOffset + kEnvelopeMacLength], '|');
  // The magic and its separator take 8 characters, so the 32 hex digits of the salt fill 8 to 39,
  // a separator stands at 40 and the IV starts at 41.
  std::string salt = *HexToBytes(envelope.substr(8, 32));
  std::string iv = *HexToBytes(envelope.substr(41, 32));
  std::string mac = envelope.substr(kEnvelopeMacOffset, kEnvelopeMacLength);
  std::string ciphertext = *Base64Decode(envelope.substr(kEnvelopeMacOffset + kEnvelopeMacLength + 1));
  BackupKeys keys = DeriveBackupKeys("pass1234", salt);
  // The MAC covers the raw salt, IV and ciphertext, not their hex and Base64 forms. The magic goes
  // in with its separator.
  EXPECT_EQ(mac, HmacSha256Hex(keys.macKey, "KSTBKP1|" + salt + iv + ciphertext));
  EXPECT_EQ(KeystreamXor(keys.encryptionKey, iv, ciphertext), kArchive);
  EXPECT_EQ(envelope.find_first_of("\r\n"), std::string::npos);

  DecryptResult opened = DecryptBackupText(envelope, "pass1234");
  ASSERT_TRUE(opened.ok) << opened.error;
  EXPECT_EQ(opened.plaintext, kArchive);
  // Blank lines and spaces around the envelope are tolerated.
  EXPECT_TRUE(DecryptBackupText("\r\n\n  " + envelope + "\n\n", "pass1234").ok);
}

TEST(BackupEnvelopeTest, TwoSealsOfTheSameTextShareNothing) {
  std::string a = EncryptBackupText(kArchive, "pass1234");
  std::string b = EncryptBackupText(kArchive, "pass1234");
  // Salt and IV are drawn anew for each seal. The salt feeds the keys, so the MAC and the
  // ciphertext differ as well.
  EXPECT_NE(a.substr(8, 32), b.substr(8, 32));
  EXPECT_NE(a.substr(41, 32), b.substr(41, 32));
  EXPECT_NE(a.substr(kEnvelopeMacOffset, 64), b.substr(kEnvelopeMacOffset, 64));
  EXPECT_NE(a.substr(kEnvelopeMacOffset + 65), b.substr(kEnvelopeMacOffset + 65));
}

TEST(BackupEnvelopeTest, ReaderRefusalsInOrder) {
  const std::string good = EncryptBackupText(kArchive, "pass1234");
  // Index of the separator after the MAC, the third one counted from the end of the magic.
  const std::size_t third = kEnvelopeMacOffset + kEnvelopeMacLength;
  std::string badHex = good;
  // Index 10 lies inside the salt, and 'x' is no hex digit.
  badHex[10] = 'x';
  std::string badBase64 = good + "=A";
  // Leaving out character 8 drops the salt's first digit, so 31 remain and the separators after it
  // move up by one.
  std::string shortSalt = "KSTBKP1|" + good.substr(9);
  struct Case {
    const char* what;
    std::string text;
    std::string passphrase;
    const char* error;
  };
  // The last four cases are well formed, so only the MAC can refuse them. Cutting 8 characters
  // removes two whole Base64 groups of four, and the rest still decodes.
  const Case cases[] = {
      {"empty", "", "pass1234", backup_msg::kNotABackup},
      {"lower-case magic", "kstbkp1|" + good.substr(8), "pass1234", backup_msg::kNotABackup},
      {"other text", "{\"magic\":1}", "pass1234", backup_msg::kNotABackup},
      {"cut before the third separator", good.substr(0, third - 3), "pass1234", backup_msg::kIncomplete},
      {"magic only", "KSTBKP1|", "pass1234", backup_msg::kIncomplete},
      {"short salt", shortSalt, "pass1234", backup_msg::kDamagedOrIncomplete},
      {"salt not hex", badHex, "pass1234", backup_msg::kDamagedOrIncomplete},
      {"Base64 broken", badBase64, "pass1234", backup_msg::kDamagedOrIncomplete},
      {"cut inside the Base64", good.substr(0, good.size() - 8), "pass1234", backup_msg::kWrongPasswordOrDamaged},
      {"wrong password", good, "pass1235", backup_msg::kWrongPasswordOrDamaged},
      {"password differs in case", good, "PASS1234", backup_msg::kWrongPasswordOrDamaged},
  };
  for (const Case& c : cases) {
    DecryptResult result = DecryptBackupText(c.text, c.passphrase);
    EXPECT_FALSE(result.ok) << c.what;
    EXPECT_TRUE(result.plaintext.empty()) << c.what;
    EXPECT_EQ(result.error, c.error) << c.what;
  }
}

TEST(BackupEnvelopeTest, StreamedWriterIsReadByTheWholeBufferReader) {
  std::string archive = R"({"magic":"KESTRO_BACKUP_ARCHIVE_V1","files":[{"name":"a.json","dataBase64":")";
  for (int i = 0; i < 5000; ++i) archive += static_cast<char>('A' + i % 26);
  archive += "\"}]}";
  StringSink sink;
  TEnvelopeWriter writer("pass1234", sink);
  // A piece of 777 bytes is 24 keystream blocks of 32 and 9 bytes more, so the pieces end inside
  // blocks. The last substr is cut short at the end of the text.
  for (std::size_t at = 0; at < archive.size(); at += 777) writer.Add(std::string_view(archive).substr(at, 777));
  // The MAC stands ahead of the ciphertext yet covers all of it, so the envelope is complete only
  // after Finish.
  writer.Finish();
  const std::string sealed = sink.Text();
  DecryptResult opened = DecryptBackupText(sealed, "pass1234");
  ASSERT_TRUE(opened.ok) << opened.error;
  EXPECT_EQ(opened.plaintext, archive);

  // Any single flipped bit, sampled over the head, the MAC and the ciphertext, is refused.
  int refused = 0;
  // Takes every byte of the first 200, then one in 97, which keeps the number of key derivations
  // bearable.
  for (std::size_t at = 0; at < sealed.size(); at += at < 200 ? 1 : 97) {
    for (int bit : {0, 3, 6}) {
      std::string damaged = sealed;
      damaged[at] = static_cast<char>(damaged[at] ^ (1 << bit));
      DecryptResult result = DecryptBackupText(damaged, "pass1234");
      // A damaged envelope may still open, but only if it gives back exactly the original archive.
      ASSERT_FALSE(result.ok && result.plaintext != archive) << "byte " << at << " bit " << bit;
      if (result.ok) continue;  // a flip the lenient Base64 reading skips, or a case flip of a hex digit
      EXPECT_TRUE(result.error == backup_msg::kWrongPasswordOrDamaged || result.error == backup_msg::kNotABackup ||
                  result.error == backup_msg::kIncomplete || result.error == backup_msg::kDamagedOrIncomplete)
          << result.error;
      ++refused;
    }
  }
  // Guards against a loop that skips too much: the first 200 positions alone make 600 attempts.
  EXPECT_GT(refused, 400);
}

TEST(BackupEnvelopeTest, FileNameCarriesTheLocalTime) {
  std::tm local{};
  local.tm_year = 2025 - 1900;
  local.tm_mon = 0;
  local.tm_mday = 31;
  local.tm_hour = 18;
  local.tm_min = 45;
  local.tm_sec = 2;
  // With -1 mktime itself decides on daylight saving. The fields go in as local time and the name
  // is written in local time, so the result is the same in every time zone.
  local.tm_isdst = -1;
  EXPECT_EQ(BackupFileName("kodiva", std::mktime(&local)), "kodiva_20250131_184502.kstbkp");
}

}  // namespace
}  // namespace kodiva
