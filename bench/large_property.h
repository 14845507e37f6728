#pragma once
// A large, realistic property written straight into a fresh ledger database, for
// measuring what the interface's requests cost when a landlord has years of history.

#include <cstdint>
#include <string>

namespace kodiva::bench {

struct TLargePropertySize {
  int units = 2000;
  int receipts = 100000;
  int bills = 24000;
  int expenses = 5000;
  int unmatched = 300;
  int outbox = 400;
  int settlements = 200;
};

// Replaces any database at databasePath (and its -wal/-shm files) with a new one holding
// the given numbers of rows. The same seed always gives the same rows.
void GenerateLargeProperty(const std::string& databasePath, const TLargePropertySize& size, std::uint32_t seed);

}  // namespace kodiva::bench
