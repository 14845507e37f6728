#include "ledger/stamp.h"

#include <ctime>

#include "common/clock.h"

namespace kodiva {

TLedgerStamp LedgerStampNow() {
  std::time_t t = Now();
  std::tm local{};
  localtime_r(&t, &local);
  char buffer[64];
  const std::string_view seconds(buffer, std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &local));
  // Every shorter form is the start of the longest: what follows the year ("-mm-dd hh:nn:ss")
  // has a fixed length, whatever the year's.
  auto upTo = [&](std::size_t charsDropped) { return std::string(seconds.substr(0, seconds.size() - charsDropped)); };
  return {upTo(15), upTo(12), upTo(9), upTo(3), std::string(seconds)};
}

}  // namespace kodiva
