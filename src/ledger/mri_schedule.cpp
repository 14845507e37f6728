/*
 * Reads a year's rent from the receipts table as twelve monthly sums, and turns such sums into a
 * filing schedule. The two steps meet only in the twelve-element array, where January sits at
 * index 0, so the computation needs no database.
 */
#include "ledger/mri_schedule.h"

#include <cstdio>

#include "ledger/zidi_db.h"

namespace kodiva {

TMriSchedule ComputeMriSchedule(int year, const TRentByMonth& rentByMonth) {
  TMriSchedule schedule;
  schedule.year = year;
  for (int m = 1; m <= 12; ++m) {
    TMriMonth month;
    month.month = m;
    month.grossRent = rentByMonth[static_cast<std::size_t>(m - 1)];
    month.mriDue = month.grossRent * kMriRate;
    char due[16];
    // December falls due in the following year: for 2024, month 3 gives "2024-04-20" and month 12
    // gives "2025-01-20".
    std::snprintf(due, sizeof due, "%04d-%02d-%02d", m == 12 ? year + 1 : year, m == 12 ? 1 : m + 1, kMriDueDay);
    month.dueDate = due;
    schedule.totalRent += month.grossRent;
    schedule.totalMri += month.mriDue;
    month.runningTotal = schedule.totalRent;
    // The test for 0 keeps the first crossing. A total exactly at the band has not passed it.
    if (schedule.monthPassingUpperBand == 0 && month.runningTotal > kMriBandUpperKes) schedule.monthPassingUpperBand = m;
    schedule.months.push_back(std::move(month));
  }
  schedule.belowLowerBand = schedule.totalRent < kMriBandLowerKes;
  return schedule;
}

TRentByMonth RentReceivedByMonth(TZidiDB& db, int year) {
  TRentByMonth rent{};
  char prefix[8];
  std::snprintf(prefix, sizeof prefix, "%04d", year);
  for (TZidiQuery q = db.NewQuery(
           "SELECT CAST(substr(created_at, 6, 2) AS INTEGER) AS m, COALESCE(SUM(rent_paid_kes), 0) AS rent "
           "FROM rent_receipts WHERE substr(created_at, 1, 4) = :y GROUP BY m;",
           {{"y", std::string(prefix)}});
       !q.Eof(); q.Next()) {
    std::int64_t m = q.Int("m");
    // A month without receipts has no row and keeps its initial 0.
    if (m >= 1 && m <= 12) rent[static_cast<std::size_t>(m - 1)] = q.Real("rent");
  }
  return rent;
}

}  // namespace kodiva
