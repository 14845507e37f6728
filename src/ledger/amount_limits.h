#pragma once
// The range of money and meter readings the ledger keeps. A trillion shillings is far beyond
// any property's books and far below where a double stops counting whole cents, so every
// figure the documents print stays exact and finite.

#include <cmath>

namespace kodiva {

inline constexpr double kLargestLedgerAmount = 1e12;

// True for a finite value whose magnitude is at most KES 1,000,000,000,000.
inline bool IsLedgerAmount(double value) { return std::isfinite(value) && std::fabs(value) <= kLargestLedgerAmount; }

// True when every value is finite: a result computed from stored figures may be written.
template <class... Values>
bool AllFinite(Values... values) {
  return (std::isfinite(values) && ...);
}

}  // namespace kodiva
