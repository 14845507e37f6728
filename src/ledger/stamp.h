#pragma once
// One reading of the clock in the forms the ledger stores, so a receipt's number, its row and
// its unit update never straddle a minute or a new year.

#include <string>

namespace kodiva {

struct TLedgerStamp {
  std::string year;     // "yyyy"
  std::string month;    // "yyyy-mm"
  std::string date;     // "yyyy-mm-dd"
  std::string minute;   // "yyyy-mm-dd hh:nn"
  std::string seconds;  // "yyyy-mm-dd hh:nn:ss"
};

TLedgerStamp LedgerStampNow();

}  // namespace kodiva
