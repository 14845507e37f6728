#pragma once
// The backup's hashing, sealing and text-encoding steps as streams: each takes its input
// in pieces of any size and gives the same result as one call over the whole input, so a
// backup of any size passes through in bounded memory.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace kodiva {

using Digest = std::array<unsigned char, 32>;

inline std::string_view DigestText(const Digest& digest) {
  return {reinterpret_cast<const char*>(digest.data()), digest.size()};
}

class Sha256Stream {
 public:
  Sha256Stream();
  ~Sha256Stream();
  Sha256Stream(const Sha256Stream&) = delete;
  Sha256Stream& operator=(const Sha256Stream&) = delete;
  void Update(std::string_view bytes);
  Digest Final();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

class HmacSha256Stream {
 public:
  explicit HmacSha256Stream(std::string_view key);
  ~HmacSha256Stream();
  HmacSha256Stream(const HmacSha256Stream&) = delete;
  HmacSha256Stream& operator=(const HmacSha256Stream&) = delete;
  void Update(std::string_view bytes);
  Digest Final();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The SHA-256 counter-mode keystream: block j is SHA-256(key || iv || j as 8 big-endian
// bytes), XORed over data bytes 32j to 32j + 31. Apply continues where the last call ended.
class KeystreamCipher {
 public:
  KeystreamCipher(std::string_view key, std::string_view iv);
  ~KeystreamCipher();
  KeystreamCipher(const KeystreamCipher&) = delete;
  KeystreamCipher& operator=(const KeystreamCipher&) = delete;
  void Apply(char* data, std::size_t size);
  // Writes keystream blocks first .. first + count - 1 (32 bytes each) to out; safe to call
  // from several threads at once.
  void Generate(std::uint64_t first, std::size_t count, unsigned char* out) const;
  // The same through the crypto library alone, whatever the processor.
  void GenerateWithLibrary(std::uint64_t first, std::size_t count, unsigned char* out) const;

 private:
  void NextBlock();
  struct State;
  std::unique_ptr<State> state_;
  std::array<unsigned char, 32> block_{};
  std::size_t used_ = 32;  // bytes of block_ already spent
  std::uint64_t counter_ = 0;
};

// XORs size bytes of key into data.
void XorInto(char* data, const unsigned char* key, std::size_t size);

// Standard Base64 with "=" padding and no line breaks, a piece at a time.
class Base64StreamEncoder {
 public:
  // The text for the bytes so far, holding back up to two bytes for the next piece.
  std::string Update(std::string_view bytes);
  // The text of the held-back bytes, padded.
  std::string Final();

 private:
  std::string pending_;
};

// The lenient Base64 reading of Base64Decode, a piece at a time: characters outside the
// alphabet (line breaks, spaces) are skipped, "=" pads, and anything after the padding, a
// lone trailing character or padding that does not fill the last group fails it.
class Base64StreamDecoder {
 public:
  // Appends the bytes decoded so far to out; false once the text has failed.
  bool Update(std::string_view text, std::string& out);
  // True when the whole text was Base64.
  bool Finish() const;

 private:
  bool failed_ = false;
  std::uint32_t accumulator_ = 0;
  int bits_ = 0;
  std::uint64_t sextets_ = 0;
  int padding_ = 0;
};

}  // namespace kodiva
