// SHA-256's own block function is reached through the low-level interface on purpose: the
// keystream hashes 56 bytes per 32 bytes of data, and the generic digest calls would cost
// more than the hashing itself.
#define OPENSSL_SUPPRESS_DEPRECATED

#include "suite/backup/crypto_streams.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/sha.h>

#include <cstring>
#include <stdexcept>
#include <utility>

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

Digest Sha256Stream::Final() {
  Digest digest{};
  SHA256_Final(digest.data(), &state_->context);
  return digest;
}

struct HmacSha256Stream::State {
  HMAC_CTX* context = nullptr;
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
  SHA256_CTX keyed;  // key and IV already absorbed; copied for every block
};

KeystreamCipher::KeystreamCipher(std::string_view key, std::string_view iv) : state_(std::make_unique<State>()) {
  SHA256_Init(&state_->keyed);
  SHA256_Update(&state_->keyed, key.data(), key.size());
  SHA256_Update(&state_->keyed, iv.data(), iv.size());
}
KeystreamCipher::~KeystreamCipher() = default;

void KeystreamCipher::NextBlock() {
  unsigned char counter[8];
  for (int i = 0; i < 8; ++i) counter[i] = static_cast<unsigned char>(counter_ >> (56 - 8 * i));
  SHA256_CTX context = state_->keyed;
  SHA256_Update(&context, counter, sizeof counter);
  SHA256_Final(block_.data(), &context);
  ++counter_;
  used_ = 0;
}

void KeystreamCipher::Apply(char* data, std::size_t size) {
  std::size_t i = 0;
  while (i < size && used_ < block_.size()) data[i++] ^= static_cast<char>(block_[used_++]);
  // Whole blocks a machine word at a time: the keystream's hashing is the cost, not this loop.
  while (size - i >= block_.size()) {
    NextBlock();
    for (std::size_t w = 0; w < block_.size(); w += sizeof(std::uint64_t)) {
      std::uint64_t text, key;
      std::memcpy(&text, data + i + w, sizeof text);
      std::memcpy(&key, block_.data() + w, sizeof key);
      text ^= key;
      std::memcpy(data + i + w, &text, sizeof text);
    }
    used_ = block_.size();
    i += block_.size();
  }
  if (i < size) {
    NextBlock();
    while (i < size) data[i++] ^= static_cast<char>(block_[used_++]);
  }
}

std::string Base64StreamEncoder::Update(std::string_view bytes) {
  std::string out;
  if (!pending_.empty()) {
    std::size_t take = std::min(bytes.size(), 3 - pending_.size());
    pending_.append(bytes.substr(0, take));
    bytes.remove_prefix(take);
    if (pending_.size() < 3) return out;
    out = Update(std::exchange(pending_, {}));
  }
  std::size_t whole = bytes.size() / 3 * 3;
  std::size_t start = out.size();
  out.resize(start + whole / 3 * 4 + 1);
  int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data() + start), AsUnsigned(bytes), static_cast<int>(whole));
  out.resize(start + static_cast<std::size_t>(written));
  pending_.assign(bytes.substr(whole));
  return out;
}

std::string Base64StreamEncoder::Final() {
  std::string out(4 + 1, '\0');
  int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), AsUnsigned(pending_), static_cast<int>(pending_.size()));
  out.resize(static_cast<std::size_t>(written));
  pending_.clear();
  return out;
}

}  // namespace kodiva
