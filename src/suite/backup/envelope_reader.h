#pragma once
// Opens a sealed backup without holding it whole: a first pass checks the envelope and its
// MAC a piece at a time, with every check and message of DecryptBackupText in the same
// order; only then does a second pass decrypt, handing the archive text out in pieces. The
// second pass computes the MAC again over the bytes it decrypts, so a file changed between
// the passes is caught before anything it says is used.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "suite/backup/crypto_streams.h"
#include "suite/backup/primitives.h"
#include "suite/backup/sealed_source.h"

namespace kodiva {

class TEnvelopeReader {
 public:
  explicit TEnvelopeReader(const SealedSource& source) : source_(source) {}

  // The reader's refusal, or nothing when the password opens an intact envelope.
  std::optional<std::string> Verify(std::string_view passphrase);
  // After a successful Verify: the next piece of the archive text, empty at its end.
  std::string_view NextPlaintext();
  // After the last piece: true when the second pass read the bytes the first one checked.
  bool StillIntact() const;

 private:
  struct Layout {
    std::uint64_t start = 0;  // the envelope without surrounding white space
    std::uint64_t end = 0;
    std::uint64_t separators[3] = {};
  };
  std::optional<Layout> FindLayout(std::string& refusal) const;
  std::string ReadRange(std::uint64_t from, std::uint64_t to) const;
  // Decodes the next piece of the ciphertext text into ciphertext_, adding it to the MAC;
  // false at the end.
  bool NextCiphertext(Base64StreamDecoder& decoder, HmacSha256Stream& mac);

  const SealedSource& source_;
  Layout layout_;
  BackupKeys keys_;
  Bytes salt_, iv_;
  std::string macText_;
  std::uint64_t position_ = 0;  // next byte of the ciphertext text
  std::string text_;            // a piece of it as read
  std::string ciphertext_;      // the same piece decoded, then decrypted in place
  std::unique_ptr<Base64StreamDecoder> decoder_;
  std::unique_ptr<HmacSha256Stream> mac_;
  std::unique_ptr<KeystreamCipher> cipher_;
  bool intact_ = false;
};

}  // namespace kodiva
