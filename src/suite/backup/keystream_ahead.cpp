/*
 * XORs data with keystream made in 1 MiB chunks, which a producer thread keeps ready in a ring of
 * 8 slots. Apply takes a chunk through Acquire and gives it back through Release once its last
 * byte is used. The mutex guards the counters and slot tags; a slot's bytes are written outside
 * it, by the thread that claimed the chunk through nextChunk_. Apply needs a single caller at a
 * time, as position_ is not locked.
 */
#include "suite/backup/keystream_ahead.h"

#include <algorithm>
#include <limits>

namespace kodiva {

namespace {

constexpr std::uint64_t kNone = std::numeric_limits<std::uint64_t>::max();
constexpr std::size_t kBlockBytes = 32;

}  // namespace

TKeystreamAhead::TKeystreamAhead(std::string_view key, std::string_view iv)
    : cipher_(key, iv), slots_(kSlots), readyChunk_(kSlots, kNone) {
  producer_ = std::jthread([this](std::stop_token stop) { Produce(stop); });
}

TKeystreamAhead::~TKeystreamAhead() {
  producer_.request_stop();
  changed_.notify_all();
}

std::uint64_t TKeystreamAhead::AheadLimit() const {
  // With 0 chunks consumed the limit is 1, with 1 it is 3 and with 7 it is 15. The cap of 8 keeps
  // a new chunk out of a slot still in use.
  return consumedChunks_ + std::min<std::uint64_t>(kSlots, consumedChunks_ + 1);
}

void TKeystreamAhead::Compute(std::uint64_t chunk) {
  std::vector<unsigned char>& slot = slots_[chunk % kSlots];
  slot.resize(kChunkBytes);  // allocated on first use only
  cipher_.Generate(chunk * (kChunkBytes / kBlockBytes), kChunkBytes / kBlockBytes, slot.data());
  std::lock_guard lock(mutex_);
  readyChunk_[chunk % kSlots] = chunk;
  changed_.notify_all();
}

void TKeystreamAhead::Produce(std::stop_token stop) {
  while (true) {
    std::uint64_t chunk;
    {
      std::unique_lock lock(mutex_);
      if (!changed_.wait(lock, stop, [&] { return nextChunk_ < AheadLimit(); })) return;
      chunk = nextChunk_++;
    }
    Compute(chunk);
  }
}

const unsigned char* TKeystreamAhead::Acquire(std::uint64_t chunk) {
  std::unique_lock lock(mutex_);
  if (nextChunk_ <= chunk) {
    // Claimed before unlocking, so the producer cannot start the same chunk.
    nextChunk_ = chunk + 1;
    lock.unlock();
    Compute(chunk);
    lock.lock();
  }
  changed_.wait(lock, [&] { return readyChunk_[chunk % kSlots] == chunk; });
  return slots_[chunk % kSlots].data();
}

void TKeystreamAhead::Release(std::uint64_t chunk) {
  std::lock_guard lock(mutex_);
  readyChunk_[chunk % kSlots] = kNone;
  consumedChunks_ = chunk + 1;
  changed_.notify_all();
}

void TKeystreamAhead::Apply(char* data, std::size_t size) {
  while (size > 0) {
    std::uint64_t chunk = position_ / kChunkBytes;
    std::size_t offset = static_cast<std::size_t>(position_ % kChunkBytes);
    std::size_t n = std::min(size, kChunkBytes - offset);
    XorInto(data, Acquire(chunk) + offset, n);
    data += n;
    size -= n;
    position_ += n;
    if (offset + n == kChunkBytes) Release(chunk);
  }
}

}  // namespace kodiva
