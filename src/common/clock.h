#pragma once
// The one source of "now" for the whole program. Tests fix it to make receipt
// numbers, billing months and time stamps predictable.

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>

namespace kodiva {

using ClockSource = std::function<std::time_t()>;

std::time_t Now();
// Replaces the clock; an empty function restores the system clock.
void SetClockForTests(ClockSource source);

// Now() in milliseconds; the system clock's milliseconds unless a test fixed the clock.
std::int64_t NowMilliseconds();

// Local time of Now() formatted with strftime, e.g. "%Y-%m-%d %H:%M".
std::string NowLocalText(const char* format);

// Restores the system clock when a test's scope ends.
class ScopedClock {
 public:
  explicit ScopedClock(std::time_t fixed) { SetClockForTests([fixed] { return fixed; }); }
  ~ScopedClock() { SetClockForTests({}); }
  ScopedClock(const ScopedClock&) = delete;
  ScopedClock& operator=(const ScopedClock&) = delete;
};

}  // namespace kodiva
