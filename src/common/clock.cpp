#include "common/clock.h"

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

void SetClockForTests(ClockSource source) {
  std::lock_guard lock(clockMutex);
  Source() = std::move(source);
}

std::string NowLocalText(const char* format) {
  std::time_t t = Now();
  std::tm local{};
  localtime_r(&t, &local);
  char buffer[64];
  std::size_t n = std::strftime(buffer, sizeof buffer, format, &local);
  return std::string(buffer, n);
}

}  // namespace kodiva
