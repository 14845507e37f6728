/*
 * Reduces the ways of typing a unit code to one form, so "House b 4" becomes "B4".
 */
#include "ledger/codes.h"

#include <algorithm>

#include "common/text.h"

namespace kodiva {

std::string NormalizeUnitCode(std::string_view code) {
  std::string s = ToUpper(Trim(code));
  // Each prefix includes its space, so "UNIT7" stays whole, and at most one prefix is removed.
  for (std::string_view prefix : {"HSE ", "HOUSE ", "UNIT "}) {
    if (s.starts_with(prefix)) {
      s.erase(0, prefix.size());
      break;
    }
  }
  s = Trim(s);
  s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
  return s;
}

}  // namespace kodiva
