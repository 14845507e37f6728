/*
 * Keeps failure counts and lock times by lower-cased key, so spellings that differ only in case
 * share one entry.
 */
#include "suite/access/pin_attempt_limiter.h"

#include <algorithm>
#include <chrono>

#include "common/text.h"

namespace kodiva {

TPinAttemptLimiter::TPinAttemptLimiter(MillisecondClock clock) : clock_(std::move(clock)) {}

std::int64_t TPinAttemptLimiter::NowMs() const {
  if (clock_) return clock_();
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::int64_t TPinAttemptLimiter::WaitSeconds(const std::string& key) const {
  auto it = attempts_.find(ToLower(key));
  if (it == attempts_.end()) return 0;
  std::int64_t remainingMs = it->second.lockedUntilMs - NowMs();
  // Rounding up keeps the answer from reaching 0 early: 1 ms left gives 1, and 29,001 ms gives 30.
  return remainingMs > 0 ? (remainingMs + 999) / 1000 : 0;
}

void TPinAttemptLimiter::RecordFailure(const std::string& key) {
  Attempts& a = attempts_[ToLower(key)];
  ++a.failures;
  if (a.failures < kFreeAttempts) return;
  std::int64_t waitMs = kFirstWaitMs;
  // The fifth failure waits 30 s and the sixth 60 s; the tenth would reach 960 s and is cut to
  // 900. Stopping at the limit also prevents overflow.
  for (int extra = a.failures - kFreeAttempts; extra > 0 && waitMs < kLongestWaitMs; --extra) waitMs *= 2;
  a.lockedUntilMs = NowMs() + std::min(waitMs, kLongestWaitMs);
}

void TPinAttemptLimiter::RecordSuccess(const std::string& key) { attempts_.erase(ToLower(key)); }

}  // namespace kodiva
