/*
 * Checks a sealed backup and then decrypts it, reading the source in pieces of at most 1 MiB.
 * Verify locates the parts of the envelope, derives the keys and runs the ciphertext through the
 * MAC; if that succeeds it rewinds and sets up a fresh decoder, MAC and cipher. NextPlaintext then
 * repeats the same reading and decrypts each piece. Both passes share position_ and the two
 * buffers, so Verify must succeed before the first NextPlaintext, and StillIntact has its answer
 * only after the empty piece.
 */
#include "suite/backup/envelope_reader.h"

#include <algorithm>

#include "suite/backup/envelope.h"
#include "suite/backup/messages.h"

namespace kodiva {

namespace {

constexpr std::size_t kPieceBytes = 1 << 20;
constexpr std::uint64_t kNotFound = ~std::uint64_t{0};

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

// The first byte in [from, to) that is (or, with wanted false, is not) one of bytes.
std::uint64_t Scan(const SealedSource& source, std::uint64_t from, std::uint64_t to, bool wanted,
                   bool (*matches)(char)) {
  std::string piece(std::min<std::uint64_t>(kPieceBytes, to > from ? to - from : 0), '\0');
  for (std::uint64_t at = from; at < to;) {
    std::size_t got = source.Read(at, piece.data(), std::min<std::uint64_t>(piece.size(), to - at));
    // A read that yields nothing ends the search as not found, which also keeps the loop from
    // running forever.
    if (got == 0) break;
    for (std::size_t i = 0; i < got; ++i)
      if (matches(piece[i]) == wanted) return at + i;
    at += got;
  }
  return kNotFound;
}

// The last byte before end that is not white space; kNotFound when there is none.
std::uint64_t LastNonSpace(const SealedSource& source, std::uint64_t end) {
  // Reads backwards from the end, so trailing white space costs only the pieces it fills. A short
  // read is searched only as far as it was filled.
  std::string piece(std::min<std::uint64_t>(kPieceBytes, end), '\0');
  while (end > 0) {
    std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(piece.size(), end));
    std::size_t got = source.Read(end - n, piece.data(), n);
    for (std::size_t i = got; i > 0; --i)
      if (!IsSpace(piece[i - 1])) return end - n + i - 1;
    end -= n;
  }
  return kNotFound;
}

bool IsSeparator(char c) { return c == '|'; }

// The MAC with the envelope's head already in it; the ciphertext follows.
std::unique_ptr<HmacSha256Stream> StartMac(const BackupKeys& keys, const Bytes& salt, const Bytes& iv) {
  auto mac = std::make_unique<HmacSha256Stream>(keys.macKey);
  mac->Update(kEnvelopeMagic);
  mac->Update(salt);
  mac->Update(iv);
  return mac;
}

}  // namespace

std::string TEnvelopeReader::ReadRange(std::uint64_t from, std::uint64_t to) const {
  std::string bytes(static_cast<std::size_t>(to - from), '\0');
  // A short read shortens the result, so a comparison with the expected text fails instead of
  // seeing filler zeros.
  bytes.resize(source_.Read(from, bytes.data(), bytes.size()));
  return bytes;
}

std::optional<TEnvelopeReader::Layout> TEnvelopeReader::FindLayout(std::string& refusal) const {
  Layout layout;
  // The refusal is set before the checks it belongs to, so each early return carries the right
  // message.
  refusal = backup_msg::kNotABackup;
  layout.start = Scan(source_, 0, source_.Size(), false, IsSpace);
  if (layout.start == kNotFound) return std::nullopt;
  // One past the last byte, so that end - start is the envelope's length.
  layout.end = LastNonSpace(source_, source_.Size()) + 1;
  if (layout.end - layout.start < kEnvelopeMagic.size() ||
      ReadRange(layout.start, layout.start + kEnvelopeMagic.size()) != kEnvelopeMagic)
    return std::nullopt;
  refusal = backup_msg::kIncomplete;
  std::uint64_t from = layout.start + kEnvelopeMagic.size();
  // In an intact envelope starting at 0 the separators lie at 40, 73 and 138, and the Base64 text
  // begins at 139.
  for (std::uint64_t& separator : layout.separators) {
    separator = Scan(source_, from, layout.end, true, IsSeparator);
    if (separator == kNotFound) return std::nullopt;
    from = separator + 1;
  }
  refusal.clear();
  return layout;
}

std::optional<std::string> TEnvelopeReader::Verify(std::string_view passphrase) {
  std::string refusal;
  std::optional<Layout> layout = FindLayout(refusal);
  if (!layout) return refusal;
  layout_ = *layout;
  const std::uint64_t* separator = layout_.separators;
  std::uint64_t saltStart = layout_.start + kEnvelopeMagic.size();
  if (separator[0] - saltStart != 32 || separator[1] - separator[0] - 1 != 32 ||
      separator[2] - separator[1] - 1 != kEnvelopeMacLength)
    return backup_msg::kDamagedOrIncomplete;
  std::optional<Bytes> salt = HexToBytes(ReadRange(saltStart, separator[0]));
  std::optional<Bytes> iv = HexToBytes(ReadRange(separator[0] + 1, separator[1]));
  if (!salt || !iv) return backup_msg::kDamagedOrIncomplete;
  salt_ = std::move(*salt);
  iv_ = std::move(*iv);
  macText_ = ReadRange(separator[1] + 1, separator[2]);
  keys_ = DeriveBackupKeys(passphrase, salt_);

  Base64StreamDecoder decoder;
  std::unique_ptr<HmacSha256Stream> mac = StartMac(keys_, salt_, iv_);
  position_ = separator[2] + 1;
  // The first pass only feeds the MAC; each call drops the bytes decoded by the one before.
  while (NextCiphertext(decoder, *mac)) {
  }
  // Asked before the MAC so that broken Base64 is reported as damage, not as a possibly wrong
  // password.
  if (!decoder.Finish()) return backup_msg::kDamagedOrIncomplete;
  if (!HexDigestEquals(BytesToHex(DigestText(mac->Final())), macText_)) return backup_msg::kWrongPasswordOrDamaged;

  // Ready for the second pass.
  position_ = separator[2] + 1;
  // The first decoder and MAC are used up. Keys, salt, IV and MAC text stay from the first pass
  // and are not read again, so the second pass is held to the values already checked.
  decoder_ = std::make_unique<Base64StreamDecoder>();
  mac_ = StartMac(keys_, salt_, iv_);
  cipher_ = std::make_unique<KeystreamCipher>(keys_.encryptionKey, iv_);
  return std::nullopt;
}

bool TEnvelopeReader::NextCiphertext(Base64StreamDecoder& decoder, HmacSha256Stream& mac) {
  ciphertext_.clear();
  // A piece can decode to nothing, for example when it is all line breaks. Returning it empty
  // would look like the end, so reading goes on. A full 1 MiB of letters gives 786432 bytes.
  while (ciphertext_.empty() && position_ < layout_.end) {
    text_.resize(static_cast<std::size_t>(std::min<std::uint64_t>(kPieceBytes, layout_.end - position_)));
    std::size_t got = source_.Read(position_, text_.data(), text_.size());
    if (got == 0) {
      position_ = layout_.end;  // the file shrank: what is missing fails the MAC
      break;
    }
    position_ += got;
    decoder.Update(std::string_view(text_.data(), got), ciphertext_);
  }
  mac.Update(ciphertext_);
  return !ciphertext_.empty();
}

std::string_view TEnvelopeReader::NextPlaintext() {
  // No MAC means either no successful Verify yet or the end already reached; further calls stay
  // empty and do not close the MAC twice.
  if (!mac_) return {};
  if (!NextCiphertext(*decoder_, *mac_)) {
    intact_ = decoder_->Finish() && HexDigestEquals(BytesToHex(DigestText(mac_->Final())), macText_);
    mac_.reset();
    return {};
  }
  // NextCiphertext has already added these bytes to the MAC, which must see them before they are
  // decrypted in place. The returned view lasts until the next call, which clears the buffer.
  cipher_->Apply(ciphertext_.data(), ciphertext_.size());
  return ciphertext_;
}

bool TEnvelopeReader::StillIntact() const { return intact_; }

}  // namespace kodiva
