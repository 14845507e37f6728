#pragma once
// Slows down PIN guessing: after five wrong PINs in a row for one account, further
// attempts wait 30 s, doubling with each further wrong PIN up to 15 minutes. A right PIN
// after the wait clears the count. In memory only; the suite lock guards it.

#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace kodiva {

class TPinAttemptLimiter {
 public:
  using MillisecondClock = std::function<std::int64_t()>;
  // An empty clock means the system's monotonic clock.
  explicit TPinAttemptLimiter(MillisecondClock clock = {});

  // Seconds until key may try again (rounded up); 0 when it may try now.
  std::int64_t WaitSeconds(const std::string& key) const;
  void RecordFailure(const std::string& key);
  void RecordSuccess(const std::string& key);

  static constexpr int kFreeAttempts = 5;
  static constexpr std::int64_t kFirstWaitMs = 30'000;
  static constexpr std::int64_t kLongestWaitMs = 15 * 60'000;

 private:
  struct Attempts {
    int failures = 0;
    std::int64_t lockedUntilMs = 0;
  };
  std::int64_t NowMs() const;

  MillisecondClock clock_;
  std::map<std::string, Attempts> attempts_;
};

}  // namespace kodiva
