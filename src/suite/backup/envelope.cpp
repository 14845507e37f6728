/*
 * Seals archive text into the envelope and opens an envelope held in memory. The writer encrypts a
 * piece, adds the ciphertext to the MAC and queues its Base64 encoding for the sink; finishing
 * waits for that queue before it fills in the MAC. Opening goes the other way, but checks the MAC
 * before it decrypts anything.
 */
#include "suite/backup/envelope.h"

#include "common/text.h"
#include "suite/backup/messages.h"

namespace kodiva {

namespace {

DecryptResult Refuse(const char* message) { return DecryptResult{false, {}, message}; }

}  // namespace

TEnvelopeWriter::TEnvelopeWriter(std::string_view passphrase, EnvelopeSink& sink) : sink_(sink) {
  Bytes salt = RandomBytes(16);
  Bytes iv = RandomBytes(16);
  BackupKeys keys = DeriveBackupKeys(passphrase, salt);
  cipher_ = std::make_unique<TKeystreamAhead>(keys.encryptionKey, iv);
  mac_ = std::make_unique<HmacSha256Stream>(keys.macKey);
  // The MAC covers the raw salt and IV, not their hex text. Both readers feed it in this same
  // order, so a change here makes existing backups unreadable.
  mac_->Update(kEnvelopeMagic);
  mac_->Update(salt);
  mac_->Update(iv);
  // The zeros hold the MAC's place at offset 8 + 32 + 1 + 32 + 1 = 74; Finish overwrites them
  // without moving the text behind.
  sink_.Append(std::string(kEnvelopeMagic) + BytesToHex(salt) + "|" + BytesToHex(iv) + "|" +
               std::string(kEnvelopeMacLength, '0') + "|");
}

TEnvelopeWriter::~TEnvelopeWriter() = default;

// Encryption and MAC run in the caller's order. The MAC must read the ciphertext before the job
// takes it over by move. The encoder carries bytes from piece to piece, so jobs have to run one at
// a time in the order posted.
void TEnvelopeWriter::Add(std::string_view plaintext) {
  std::string ciphertext(plaintext);
  cipher_->Apply(ciphertext.data(), ciphertext.size());
  mac_->Update(ciphertext);
  output_.Post([this, ciphertext = std::move(ciphertext)] { sink_.Append(base64_.Update(ciphertext)); });
}

void TEnvelopeWriter::Finish() {
  // Queued jobs still use base64_ and the sink, so the last letters can be taken only after they
  // are done.
  output_.Drain();
  sink_.Append(base64_.Final());
  sink_.Overwrite(kEnvelopeMacOffset, BytesToHex(DigestText(mac_->Final())));
}

std::string EncryptBackupText(std::string_view archiveText, std::string_view passphrase) {
  StringSink sink;
  TEnvelopeWriter writer(passphrase, sink);
  writer.Add(archiveText);
  writer.Finish();
  return std::move(sink.Text());
}

DecryptResult DecryptBackupText(std::string_view envelope, std::string_view passphrase) {
  // Trimmed without a copy: a backup can be large.
  auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; };
  while (!envelope.empty() && isSpace(envelope.front())) envelope.remove_prefix(1);
  while (!envelope.empty() && isSpace(envelope.back())) envelope.remove_suffix(1);
  if (!envelope.starts_with(kEnvelopeMagic)) return Refuse(backup_msg::kNotABackup);

  std::size_t first = envelope.find('|', kEnvelopeMagic.size());
  // A missing separator passes npos along, so the single test of third covers all three.
  std::size_t second = first == std::string_view::npos ? first : envelope.find('|', first + 1);
  std::size_t third = second == std::string_view::npos ? second : envelope.find('|', second + 1);
  if (third == std::string_view::npos) return Refuse(backup_msg::kIncomplete);

  std::string_view saltText = envelope.substr(kEnvelopeMagic.size(), first - kEnvelopeMagic.size());
  std::string_view ivText = envelope.substr(first + 1, second - first - 1);
  std::string_view macText = envelope.substr(second + 1, third - second - 1);
  std::string_view base64Text = envelope.substr(third + 1);
  // 32 hex digits stand for the 16 bytes of a salt or IV.
  if (saltText.size() != 32 || ivText.size() != 32 || macText.size() != kEnvelopeMacLength)
    return Refuse(backup_msg::kDamagedOrIncomplete);

  std::optional<Bytes> salt = HexToBytes(saltText);
  std::optional<Bytes> iv = HexToBytes(ivText);
  std::optional<Bytes> ciphertext = salt && iv ? Base64Decode(base64Text) : std::nullopt;
  if (!ciphertext) return Refuse(backup_msg::kDamagedOrIncomplete);

  BackupKeys keys = DeriveBackupKeys(passphrase, *salt);
  HmacSha256Stream mac(keys.macKey);
  mac.Update(kEnvelopeMagic);
  mac.Update(*salt);
  mac.Update(*iv);
  mac.Update(*ciphertext);
  // A wrong password derives another MAC key, so it cannot be told from damage here, and one
  // message serves both.
  if (!HexDigestEquals(BytesToHex(DigestText(mac.Final())), macText)) return Refuse(backup_msg::kWrongPasswordOrDamaged);

  KeystreamCipher cipher(keys.encryptionKey, *iv);
  cipher.Apply(ciphertext->data(), ciphertext->size());
  return DecryptResult{true, std::move(*ciphertext), {}};
}

std::string BackupFileName(const std::string& appSlug, std::time_t localTime) {
  // The stamp counts whole seconds: two backups within the same second get the same name.
  std::tm local{};
  localtime_r(&localTime, &local);
  char stamp[32];
  std::size_t n = std::strftime(stamp, sizeof stamp, "%Y%m%d_%H%M%S", &local);
  return appSlug + "_" + std::string(stamp, n) + kBackupExtension;
}

}  // namespace kodiva
