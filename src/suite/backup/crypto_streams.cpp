// SHA-256's own block function is reached through the low-level interface on purpose: the
// keystream hashes 56 bytes per 32 bytes of data, and the generic digest calls would cost
// more than the hashing itself.
#define OPENSSL_SUPPRESS_DEPRECATED

#include "suite/backup/crypto_streams.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/sha.h>

#include <array>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "suite/backup/keystream_blocks_x86.h"

namespace kodiva {

namespace {

const unsigned char* AsUnsigned(std::string_view text) { return reinterpret_cast<const unsigned char*>(text.data()); }

}  // namespace

struct Sha256Stream::State {
  SHA256_CTX context;
};

Sha256Stream::Sha256Stream() : state_(std::make_unique<State>()) { SHA256_Init(&state_->context); }
Sha256Stream::~Sha256Stream() = default;

void Sha256Stream::Update(std::string_view bytes) { SHA256_Update(&state_->context, bytes.data(), bytes.size()); }

// Closes the hash. The context is not initialised again, so the object yields one digest and takes
// no input afterwards.
Digest Sha256Stream::Final() {
  Digest digest{};
  SHA256_Final(digest.data(), &state_->context);
  return digest;
}

struct HmacSha256Stream::State {
  HMAC_CTX* context = nullptr;
  // Frees the context on a failed construction too: when the constructor throws, ~HmacSha256Stream
  // does not run, but the finished state_ member is still destroyed. HMAC_CTX_free accepts null.
  ~State() { HMAC_CTX_free(context); }
};

HmacSha256Stream::HmacSha256Stream(std::string_view key) : state_(std::make_unique<State>()) {
  state_->context = HMAC_CTX_new();
  if (!state_->context ||
      HMAC_Init_ex(state_->context, key.data(), static_cast<int>(key.size()), EVP_sha256(), nullptr) != 1)
    throw std::runtime_error("HMAC-SHA-256 is not available");
}
HmacSha256Stream::~HmacSha256Stream() = default;

void HmacSha256Stream::Update(std::string_view bytes) { HMAC_Update(state_->context, AsUnsigned(bytes), bytes.size()); }

Digest HmacSha256Stream::Final() {
  Digest digest{};
  unsigned int length = 0;
  HMAC_Final(state_->context, digest.data(), &length);
  return digest;
}

struct KeystreamCipher::State {
  // Hashing 56 bytes needs 56 + 1 + 8 = 65 bytes with SHA-256's padding, one more than a 64-byte
  // block, so such a keystream block costs two rounds of the block function.
  SHA256_CTX keyed;  // key and IV already absorbed; copied for every block
  std::unique_ptr<KeystreamBlocksX86> instructions;  // the same blocks, faster, where the processor can
};

KeystreamCipher::KeystreamCipher(std::string_view key, std::string_view iv) : state_(std::make_unique<State>()) {
  SHA256_Init(&state_->keyed);
  SHA256_Update(&state_->keyed, key.data(), key.size());
  SHA256_Update(&state_->keyed, iv.data(), iv.size());
  state_->instructions = KeystreamBlocksX86::Create(key, iv);
}
KeystreamCipher::~KeystreamCipher() = default;

namespace {

// Most significant byte first, whatever the processor's own order: counter 258 (0x0102) gives six
// zero bytes, then 1 and 2.
void WriteCounter(std::uint64_t counter, unsigned char* out) {
  for (int i = 0; i < 8; ++i) out[i] = static_cast<unsigned char>(counter >> (56 - 8 * i));
}

}  // namespace

// Works from the block number alone and leaves counter_, block_ and used_ as they are, so it does
// not move the position of Apply. Both paths must give identical bytes, or a backup sealed on one
// machine would not open on another.
void KeystreamCipher::Generate(std::uint64_t first, std::size_t count, unsigned char* out) const {
  if (state_->instructions) return state_->instructions->Generate(first, count, out);
  GenerateWithLibrary(first, count, out);
}

void KeystreamCipher::GenerateWithLibrary(std::uint64_t first, std::size_t count, unsigned char* out) const {
  unsigned char counter[8];
  for (std::size_t j = 0; j < count; ++j, out += 32) {
    WriteCounter(first + j, counter);
    // SHA256_Final spoils the context it closes, so each block finishes a copy. The keyed original
    // is only read, which also lets threads share it.
    SHA256_CTX context = state_->keyed;
    SHA256_Update(&context, counter, sizeof counter);
    SHA256_Final(out, &context);
  }
}

void KeystreamCipher::NextBlock() {
  Generate(counter_++, 1, block_.data());
  used_ = 0;
}

void XorInto(char* data, const unsigned char* key, std::size_t size) {
  std::size_t i = 0;
  // A machine word at a time: the keystream's hashing is the cost, not this loop.
  for (; i + sizeof(std::uint64_t) <= size; i += sizeof(std::uint64_t)) {
    // Copied through memcpy because data + i and key + i need not be aligned for a 64-bit access.
    // XOR works on each byte separately, so the machine's byte order does not matter.
    std::uint64_t text, mask;
    std::memcpy(&text, data + i, sizeof text);
    std::memcpy(&mask, key + i, sizeof mask);
    text ^= mask;
    std::memcpy(data + i, &text, sizeof text);
  }
  for (; i < size; ++i) data[i] ^= static_cast<char>(key[i]);
}

// Spends what is left of the current block, then whole blocks, then part of a new one. From a
// fresh cipher, 40 bytes take block 0 whole and 8 bytes of block 1; the next call starts with the
// other 24. XOR undoes itself, so the same call seals and opens.
void KeystreamCipher::Apply(char* data, std::size_t size) {
  std::size_t i = 0;
  while (i < size && used_ < block_.size()) data[i++] ^= static_cast<char>(block_[used_++]);
  while (size - i >= block_.size()) {
    NextBlock();
    XorInto(data + i, block_.data(), block_.size());
    // NextBlock has set used_ to 0. Without this line the next call would take the block for
    // unused and XOR other data with the same bytes.
    used_ = block_.size();
    i += block_.size();
  }
  if (i < size) {
    NextBlock();
    while (i < size) data[i++] ^= static_cast<char>(block_[used_++]);
  }
}

// Encodes whole groups of three bytes and keeps the rest, since padding may appear only at the end
// of the text. With 2 bytes pending and 5 arriving, 1 completes the old group, 3 form another and
// 1 is held back: 8 letters come out.
std::string Base64StreamEncoder::Update(std::string_view bytes) {
  std::string out;
  if (!pending_.empty()) {
    std::size_t take = std::min(bytes.size(), 3 - pending_.size());
    pending_.append(bytes.substr(0, take));
    bytes.remove_prefix(take);
    if (pending_.size() < 3) return out;
    // The exchange empties pending_ before the call, so the inner Update skips this branch and
    // encodes exactly three bytes into four letters. The recursion is one level deep.
    out = Update(std::exchange(pending_, {}));
  }
  std::size_t whole = bytes.size() / 3 * 3;
  std::size_t start = out.size();
  // EVP_EncodeBlock ends its text with a NUL, which needs the extra byte; the resize after it cuts
  // that off again.
  out.resize(start + whole / 3 * 4 + 1);
  int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data() + start), AsUnsigned(bytes), static_cast<int>(whole));
  out.resize(start + static_cast<std::size_t>(written));
  pending_.assign(bytes.substr(whole));
  return out;
}

// One pending byte becomes two letters and "==", two become three letters and "=", and none gives
// an empty text.
std::string Base64StreamEncoder::Final() {
  std::string out(4 + 1, '\0');
  int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), AsUnsigned(pending_), static_cast<int>(pending_.size()));
  out.resize(static_cast<std::size_t>(written));
  pending_.clear();
  return out;
}

namespace {

constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::array<std::int8_t, 256> Base64Values() {
  std::array<std::int8_t, 256> values{};
  // -1 marks characters outside the alphabet; its sign bit survives an OR, so the decoder can test
  // four values at once.
  values.fill(-1);
  for (int i = 0; i < 64; ++i) values[static_cast<unsigned char>(kBase64Alphabet[i])] = static_cast<std::int8_t>(i);
  return values;
}

}  // namespace

bool Base64StreamDecoder::Update(std::string_view text, std::string& out) {
  static const std::array<std::int8_t, 256> kValues = Base64Values();
  if (failed_) return false;
  const auto* at = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = at + text.size();
  std::size_t start = out.size();
  // Room for the worst case: up to 6 bits carried over and 3 characters beyond the whole groups
  // make 24 bits, the 3 spare bytes. The unused end is cut off after the loop.
  out.resize(start + text.size() / 4 * 3 + 3);
  char* write = out.data() + start;
  while (at < end) {
    // Four letters at a group boundary: three bytes at once, the common case by far.
    if (bits_ == 0 && padding_ == 0 && end - at >= 4) {
      int a = kValues[at[0]], b = kValues[at[1]], c = kValues[at[2]], d = kValues[at[3]];
      // Negative as soon as one of the four is a stray or "=". Then the path below takes a single
      // character, and the fast path resumes at the next group boundary. "TWFu" reads as 19, 22,
      // 5, 46 and gives "Man".
      if ((a | b | c | d) >= 0) {
        std::uint32_t group = static_cast<std::uint32_t>(a << 18 | b << 12 | c << 6 | d);
        *write++ = static_cast<char>(group >> 16);
        *write++ = static_cast<char>(group >> 8);
        *write++ = static_cast<char>(group);
        sextets_ += 4;
        at += 4;
        continue;
      }
    }
    unsigned char c = *at++;
    if (c == '=') {
      ++padding_;
      continue;
    }
    int value = kValues[c];
    if (value < 0) continue;  // line breaks, spaces and other strays
    if (padding_ > 0) {
      failed_ = true;  // data after the padding
      break;
    }
    // Fewer than 8 bits wait between characters, so the mask drops only bits already written out.
    accumulator_ = (accumulator_ << 6 | static_cast<std::uint32_t>(value)) & 0xFFFFFF;
    bits_ += 6;
    ++sextets_;
    if (bits_ >= 8) {
      bits_ -= 8;
      *write++ = static_cast<char>((accumulator_ >> bits_) & 0xFF);
    }
  }
  out.resize(static_cast<std::size_t>(write - out.data()));
  return !failed_;
}

// A lone last letter carries 6 bits, too few for a byte. Padding may be left out, but if present
// it must fill the group: "TWE" and "TWE=" pass, while "TQ=" fails because 2 + 1 is not a multiple
// of 4.
bool Base64StreamDecoder::Finish() const {
  if (failed_ || sextets_ % 4 == 1 || padding_ > 2) return false;
  return padding_ == 0 || (sextets_ + static_cast<std::uint64_t>(padding_)) % 4 == 0;
}

}  // namespace kodiva
