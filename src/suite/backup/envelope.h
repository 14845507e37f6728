#pragma once
// The sealed backup envelope: "KSTBKP1|" salt hex "|" IV hex "|" MAC hex "|" Base64 of
// the ciphertext, the MAC being HMAC-SHA-256 over "KSTBKP1|", salt, IV and ciphertext.
// The writer streams: the MAC has a fixed place in the text, so it is reserved first and
// filled in last.

#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "suite/backup/crypto_streams.h"
#include "suite/backup/keystream_ahead.h"
#include "suite/backup/pipeline_stage.h"
#include "suite/backup/primitives.h"

namespace kodiva {

inline constexpr std::string_view kEnvelopeMagic = "KSTBKP1|";
inline constexpr std::size_t kEnvelopeMacOffset = 8 + 32 + 1 + 32 + 1;
inline constexpr std::size_t kEnvelopeMacLength = 64;
inline constexpr const char* kBackupExtension = ".kstbkp";

// Where the envelope's text goes.
class EnvelopeSink {
 public:
  virtual ~EnvelopeSink() = default;
  virtual void Append(std::string_view text) = 0;
  // Replaces text already appended, at offset from the start.
  virtual void Overwrite(std::size_t offset, std::string_view text) = 0;
};

class StringSink : public EnvelopeSink {
 public:
  void Append(std::string_view text) override { text_.append(text); }
  void Overwrite(std::size_t offset, std::string_view text) override { text_.replace(offset, text.size(), text); }
  std::string& Text() { return text_; }

 private:
  std::string text_;
};

class TEnvelopeWriter {
 public:
  // Draws the salt and IV, derives the keys and writes the head with room for the MAC.
  TEnvelopeWriter(std::string_view passphrase, EnvelopeSink& sink);
  ~TEnvelopeWriter();
  TEnvelopeWriter(const TEnvelopeWriter&) = delete;
  TEnvelopeWriter& operator=(const TEnvelopeWriter&) = delete;
  // Seals the next piece of the archive text.
  void Add(std::string_view plaintext);
  // Writes the rest of the Base64 text and the MAC. Nothing may be added after.
  void Finish();

 private:
  EnvelopeSink& sink_;
  std::unique_ptr<TKeystreamAhead> cipher_;
  std::unique_ptr<HmacSha256Stream> mac_;
  Base64StreamEncoder base64_;
  // The ciphertext's Base64 encoding and writing, beside the sealing of the next piece;
  // declared last so that it stops before the members its jobs use go away.
  TPipelineStage output_{4};
};

// The whole envelope of an archive text, in memory.
std::string EncryptBackupText(std::string_view archiveText, std::string_view passphrase);

struct DecryptResult {
  bool ok = false;
  Bytes plaintext;
  std::string error;
};
DecryptResult DecryptBackupText(std::string_view envelope, std::string_view passphrase);

// app slug + "_" + "yyyymmdd_hhnnss" of the local time + ".kstbkp".
std::string BackupFileName(const std::string& appSlug, std::time_t localTime);

}  // namespace kodiva
