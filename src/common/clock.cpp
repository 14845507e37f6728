/*
 * Serves the current time from one replaceable source, falling back to the system clock while that
 * source is empty. One mutex guards the source, and it stays held while the source runs, so a
 * source must not call back into these functions.
 */
#include "common/clock.h"

#include <chrono>
#include <mutex>

namespace kodiva {

namespace {
std::mutex clockMutex;
ClockSource& Source() {
  static ClockSource source;
  return source;
}
}  // namespace

std::time_t Now() {
  std::lock_guard lock(clockMutex);
  return Source() ? Source()() : std::time(nullptr);
}

std::int64_t NowMilliseconds() {
  {
    std::lock_guard lock(clockMutex);
    // A fixed clock has whole seconds only: 1000 gives 1000000 here.
    if (Source()) return static_cast<std::int64_t>(Source()()) * 1000;
  }
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

void SetClockForTests(ClockSource source) {
  std::lock_guard lock(clockMutex);
  Source() = std::move(source);
}

std::string NowLocalText(const char* format) {
  std::time_t t = Now();
  std::tm local{};
  localtime_r(&t, &local);
  // At most 63 characters fit; a longer result makes strftime return 0 and the text comes back
  // empty.
  char buffer[64];
  std::size_t n = std::strftime(buffer, sizeof buffer, format, &local);
  return std::string(buffer, n);
}

}  // namespace kodiva
