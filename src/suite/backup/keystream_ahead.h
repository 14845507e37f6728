#pragma once
// The keystream of a backup being written, computed on a second thread ahead of the data.
// A keystream block depends only on the key, the IV and its position, so it can be ready
// before the archive text it seals exists: the hashing then overlaps the reading, encoding
// and writing, which is most of a backup's time on a machine with two cores.

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include "suite/backup/crypto_streams.h"

namespace kodiva {

class TKeystreamAhead {
 public:
  TKeystreamAhead(std::string_view key, std::string_view iv);
  ~TKeystreamAhead();
  TKeystreamAhead(const TKeystreamAhead&) = delete;
  TKeystreamAhead& operator=(const TKeystreamAhead&) = delete;
  // The same result as KeystreamCipher::Apply over the same sequence of pieces.
  void Apply(char* data, std::size_t size);

 private:
  static constexpr std::size_t kChunkBytes = 1 << 20;
  static constexpr std::uint64_t kSlots = 8;

  // The keystream of chunk, computed here when the second thread has not started it.
  const unsigned char* Acquire(std::uint64_t chunk);
  void Release(std::uint64_t chunk);
  void Compute(std::uint64_t chunk);
  // The second thread starts a chunk only this far ahead: one at first, doubling with each
  // chunk used, so a small backup costs no hashing it does not need.
  std::uint64_t AheadLimit() const;
  void Produce(std::stop_token stop);

  KeystreamCipher cipher_;
  std::mutex mutex_;
  std::condition_variable_any changed_;
  std::vector<std::vector<unsigned char>> slots_;
  std::vector<std::uint64_t> readyChunk_;  // per slot: the chunk it holds, or kNone
  std::uint64_t nextChunk_ = 0;            // the first chunk nobody has started
  std::uint64_t consumedChunks_ = 0;       // chunks wholly used; their slots are free
  std::uint64_t position_ = 0;             // bytes of keystream used
  std::jthread producer_;
};

}  // namespace kodiva
