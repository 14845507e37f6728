#include "ledger/stamp.h"

#include <ctime>

#include "common/clock.h"

namespace kodiva {

namespace {
std::string Format(const std::tm& local, const char* format) {
  char buffer[32];
  std::size_t n = std::strftime(buffer, sizeof buffer, format, &local);
  return std::string(buffer, n);
}
}  // namespace

TLedgerStamp LedgerStampNow() {
  std::time_t t = Now();
  std::tm local{};
  localtime_r(&t, &local);
  return {Format(local, "%Y"), Format(local, "%Y-%m"), Format(local, "%Y-%m-%d"), Format(local, "%Y-%m-%d %H:%M"),
          Format(local, "%Y-%m-%d %H:%M:%S")};
}

}  // namespace kodiva
