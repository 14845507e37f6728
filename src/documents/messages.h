/*
 * Composes the sentences of the rental income schedule from a year, a month name and amounts. The
 * functions only word a message; they do not compare any total with a band, so the caller decides
 * which one applies. Both band limits are formatted from the shared constants, so the wording
 * follows when those change.
 */
#pragma once
// The documents' own sentences that are not fixed by a report's layout.

#include <string>

#include "ledger/money.h"
#include "ledger/mri_schedule.h"

namespace kodiva::docmsg {

inline std::string MriScheduleTitle(int year) {
  // The rate is part of the text here and has to be edited by hand if it changes.
  return "KRA 7.5% MONTHLY RENTAL INCOME (MRI) FILING SCHEDULE " + std::to_string(year);
}

// monthName is inserted exactly as given.
inline std::string MriPassesUpperBand(const std::string& monthName, int year) {
  return "In " + monthName + " " + std::to_string(year) + " the year's gross rent passes " +
         FormatKES(kMriBandUpperKes) +
         ". Above this the monthly rental income regime no longer applies: from here, the rent is declared under "
         "the ordinary income tax return, not monthly MRI.";
}
inline std::string MriPassesUpperBandShort() { return "Passes " + FormatKES(kMriBandUpperKes); }

inline std::string MriBelowLowerBand(double totalRent, int year) {
  return "The gross rent received in " + std::to_string(year) + " so far, " + FormatKES(totalRent) +
         ", is below the yearly threshold of " + FormatKES(kMriBandLowerKes) +
         " of the monthly rental income regime: check with KRA whether MRI is due for this year.";
}

inline constexpr const char* kMriScheduleNote =
    "Gross residential rent is the rent part of the receipts recorded in each month; water, service charges and "
    "deposits are not included. File and pay each month's MRI by the due date.";

}  // namespace kodiva::docmsg
