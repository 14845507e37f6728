#include "ledger/running_totals.h"
#include "ledger/zidi_db.h"

namespace kodiva {

namespace {
// Rental income tax (KRA Monthly Rental Income) on the rent collected.
constexpr double kMriTaxRate = 0.075;
}  // namespace

TPortfolioSummary TZidiDB::GetSummary() {
  TPortfolioSummary s;
  {
    // The history-wide figures come from the running totals, which every write keeps equal to
    // a recount of the rows; only the units, bounded by the property's size, are summed here.
    TZidiQuery q = NewQuery(kReadTotalsSql);
    s.receiptCount = static_cast<std::int32_t>(q.Int("receipt_count"));
    s.totalCollectedKES = q.Real("total_paid_kes");
    s.rentCollectedKES = q.Real("rent_paid_kes");
    s.waterGarbageCollectedKES = q.Real("utility_paid_kes");
    s.depositCollectedKES = q.Real("deposit_paid_kes");
    s.unmatchedMpesaCount = static_cast<std::int32_t>(q.Int("open_unmatched"));
    s.pendingSmsCount = static_cast<std::int32_t>(q.Int("queued_sms"));
    s.totalExpensesKES = q.Real("expenses_kes");
  }
  s.kraMriTaxKES = s.rentCollectedKES * kMriTaxRate;
  s.netLandlordPayoutKES = s.totalCollectedKES - s.kraMriTaxKES;
  {
    TZidiQuery q = NewQuery(
        "SELECT COUNT(*) AS ucnt, COALESCE(SUM(CASE WHEN occupied=1 THEN 1 ELSE 0 END),0) AS occ, "
        "COALESCE(SUM(CASE WHEN occupied=0 THEN 1 ELSE 0 END),0) AS vac, "
        "COALESCE(SUM(CASE WHEN balance_kes>0 THEN balance_kes ELSE 0 END),0) AS arr, "
        "COALESCE(SUM(deposit_held),0) AS dheld, "
        "COALESCE(SUM(CASE WHEN occupied=1 THEN monthly_rent ELSE 0 END),0) AS exp_rnt FROM units;");
    s.totalUnits = static_cast<std::int32_t>(q.Int("ucnt"));
    s.occupiedUnits = static_cast<std::int32_t>(q.Int("occ"));
    s.vacantUnits = static_cast<std::int32_t>(q.Int("vac"));
    s.totalArrearsKES = q.Real("arr");
    s.totalDepositsHeldKES = q.Real("dheld");
    s.monthlyExpectedRentKES = q.Real("exp_rnt");
  }
  s.netLandlordIncomeKES = s.totalCollectedKES - s.totalExpensesKES;
  return s;
}

}  // namespace kodiva
