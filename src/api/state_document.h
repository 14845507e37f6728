#pragma once
// The application state document: everything the interface shows, rebuilt from the
// ledger on every request.

#include <string>

namespace kodiva {

class TZidiDB;

std::string BuildStateJson(TZidiDB& db);
// The same, written over out, whose memory is reused.
void BuildStateJson(TZidiDB& db, std::string& out);

// "100% Fully Occupied!", "4 of 5 Occupied" or "Add Your First Unit".
std::string OccupancyTitle(int totalUnits, int occupiedUnits, double occupancyPct);

}  // namespace kodiva
