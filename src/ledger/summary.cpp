#include "ledger/zidi_db.h"

namespace kodiva {

namespace {
// Rental income tax (KRA Monthly Rental Income) on the rent collected.
constexpr double kMriTaxRate = 0.075;
}  // namespace

TPortfolioSummary TZidiDB::GetSummary() {
  TPortfolioSummary s;
  {
    TZidiQuery q = NewQuery(
        "SELECT COUNT(*) AS cnt, COALESCE(SUM(total_paid_kes),0) AS tot, COALESCE(SUM(rent_paid_kes),0) AS rnt, "
        "COALESCE(SUM(utility_paid_kes),0) AS utl, COALESCE(SUM(deposit_paid_kes),0) AS dep FROM rent_receipts;");
    s.receiptCount = static_cast<std::int32_t>(q.Int("cnt"));
    s.totalCollectedKES = q.Real("tot");
    s.rentCollectedKES = q.Real("rnt");
    s.waterGarbageCollectedKES = q.Real("utl");
    s.depositCollectedKES = q.Real("dep");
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
  s.unmatchedMpesaCount = static_cast<std::int32_t>(
      NewQuery("SELECT COUNT(*) AS cnt FROM mpesa_unmatched WHERE status = 'OPEN';").Int("cnt"));
  s.pendingSmsCount =
      static_cast<std::int32_t>(NewQuery("SELECT COUNT(*) AS cnt FROM sms_outbox WHERE status = 'QUEUED';").Int("cnt"));
  s.totalExpensesKES = NewQuery("SELECT COALESCE(SUM(amount_kes), 0) AS etot FROM zidi_expenses;").Real("etot");
  s.netLandlordIncomeKES = s.totalCollectedKES - s.totalExpensesKES;
  return s;
}

}  // namespace kodiva
