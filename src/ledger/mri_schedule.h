#pragma once
// The monthly rental income (MRI) filing schedule of one year: rent received each month, the
// 7.5 % due on it by the 20th of the next month, and where the year's running total stands
// against the yearly band of the monthly regime.

#include <array>
#include <string>
#include <vector>

namespace kodiva {

class TZidiDB;

inline constexpr double kMriRate = 0.075;
inline constexpr double kMriBandLowerKes = 288000;     // below this yearly rent the regime does not apply
inline constexpr double kMriBandUpperKes = 15000000;   // above this the monthly regime no longer applies
inline constexpr int kMriDueDay = 20;

struct TMriMonth {
  int month = 0;  // 1..12
  double grossRent = 0;
  double mriDue = 0;
  std::string dueDate;  // "yyyy-mm-dd", the 20th of the next month
  double runningTotal = 0;
};

struct TMriSchedule {
  int year = 0;
  std::vector<TMriMonth> months;  // all twelve, January first
  double totalRent = 0;
  double totalMri = 0;
  int monthPassingUpperBand = 0;  // the first month whose running total passes the upper band; 0 for none
  bool belowLowerBand = false;    // the year's total stays below the lower band
};

using TRentByMonth = std::array<double, 12>;

TMriSchedule ComputeMriSchedule(int year, const TRentByMonth& rentByMonth);

// The rent part of every receipt recorded in the year, by the month of its receipt.
TRentByMonth RentReceivedByMonth(TZidiDB& db, int year);

}  // namespace kodiva
