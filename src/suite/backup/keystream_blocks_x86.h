#pragma once
// Keystream blocks through the processor's SHA-256 instructions, where it has them. Every
// block hashes the same 56-byte layout, key || iv || counter, padded to two compression
// blocks, so most of the work is the same for every block and is done once:
// - the first 12 rounds see only the key and the IV, so their result is kept;
// - the second compression block is all padding, so its message schedule is kept;
// and two blocks are hashed side by side, as the instructions' latency leaves room for.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace kodiva {

class KeystreamBlocksX86 {
 public:
  // Nothing when the processor lacks the SHA-256 instructions.
  static std::unique_ptr<KeystreamBlocksX86> Create(std::string_view key, std::string_view iv);
  struct State;
  explicit KeystreamBlocksX86(std::unique_ptr<State> state);
  ~KeystreamBlocksX86();
  // Blocks first .. first + count - 1, 32 bytes each, into out.
  void Generate(std::uint64_t first, std::size_t count, unsigned char* out) const;

 private:
  std::unique_ptr<State> state_;
};

}  // namespace kodiva
