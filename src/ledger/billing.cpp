/*
 * Charges units for a month of rent, water and service. BillUnit reads the unit, checks the meter
 * reading, computes the bill and then hands the bill, the unit's new reading and balance, and a
 * queued SMS to a single WriteAll call. BillAllFixed runs it over the occupied units with their
 * last known readings. Refusals come back as false with a message.
 */
#include <vector>

#include "common/text.h"
#include "ledger/amount_limits.h"
#include "ledger/messages.h"
#include "ledger/stamp.h"
#include "ledger/zidi_db.h"

namespace kodiva {

namespace {
// A reading this close below the last one is meter noise, not a fault.
constexpr double kReadingTolerance = 0.0001;
}  // namespace

// The checks come before any write. billTotal is set before the write is attempted, so callers
// must go by the return value and not by a non-zero total.
bool TZidiDB::BillUnit(std::int32_t unitId, const std::string& billingMonth, double currentReading,
                       double& billTotal, std::string& errorMessage) {
  billTotal = 0;
  errorMessage.clear();
  TLedgerStamp now = LedgerStampNow();
  std::string month = Trim(billingMonth);
  if (month.empty()) month = now.month;

  std::string unitCode, phone;
  double prev = 0, rent = 0, service = 0, balance = 0;
  {
    // The query lives only inside this block, so it is gone before the settings are loaded and the
    // writes begin; the values needed later are copied out.
    TZidiQuery unit = NewQuery("SELECT * FROM units WHERE id = :id;", {{"id", std::int64_t{unitId}}});
    if (unit.Eof()) {
      errorMessage = msg::kSelectUnitFirst;
      return false;
    }
    unitCode = unit.Text("unit_code");
    phone = unit.Text("tenant_phone");
    prev = unit.Real("last_water_reading");
    rent = unit.Real("monthly_rent");
    service = unit.Real("garbage_fee");
    balance = unit.Real("balance_kes");
  }
  // A reading that is not a number passes this test on purpose and is refused by the next one.
  if (!std::isnan(currentReading) && !IsLedgerAmount(currentReading)) {
    errorMessage = msg::kMeterReadingOutOfRange;
    return false;
  }
  // With a previous reading of 120.5, 120.49995 is accepted and 120.49 is refused.
  if (!(currentReading + kReadingTolerance >= prev)) {  // also refuses a reading that is not a number
    errorMessage = msg::MeterBelowPrevious(currentReading, prev, unitCode);
    return false;
  }

  TPropertySettings profile = LoadSettings();
  // For example, 12 units at a rate of 150 make 1,800; with rent 25,000 and service 300 the total
  // is 27,100, and an earlier balance of 500 grows to 27,600.
  double waterUnits = currentReading - prev;
  double water = waterUnits * profile.waterRate;
  double total = rent + water + service;
  double newBalance = balance + total;
  if (!AllFinite(waterUnits, water, total, newBalance)) {
    errorMessage = msg::kResultOutOfRange;
    return false;
  }
  billTotal = total;

  WriteError error = WriteAll([&](TZidiWrite& w) {
    w.Execute(
        "INSERT INTO monthly_bills ( unit_id, billing_month, prev_reading, curr_reading, water_units, "
        " water_kes, rent_kes, garbage_kes, total_bill_kes, created_at) VALUES ( :uid, :bm, :prv, :cur, :wu, "
        ":wk, :rk, :gk, :tot, :ts);",
        {{"uid", std::int64_t{unitId}},
         {"bm", month},
         {"prv", prev},
         {"cur", currentReading},
         {"wu", waterUnits},
         {"wk", water},
         {"rk", rent},
         {"gk", service},
         {"tot", total},
         {"ts", now.minute}});
    // The stored reading becomes the previous reading of the unit's next bill.
    w.Execute("UPDATE units SET last_water_reading = :cur, balance_kes = :bal, updated_at = :ts WHERE id = :uid;",
              {{"cur", currentReading}, {"bal", newBalance}, {"ts", now.minute}, {"uid", std::int64_t{unitId}}});
    // A unit without a phone number is still billed, just without a message.
    if (!phone.empty()) {
      std::string text = msg::BillStatementSms({profile.propertyName, profile.unitSingular, unitCode, month, rent,
                                                waterUnits, prev, currentReading, water, profile.serviceLabel,
                                                service, total, newBalance, profile.paybillDetails});
      w.Execute(
          "INSERT INTO sms_outbox (recipient_phone, unit_code, message_body, category, status, created_at) "
          "VALUES (:ph, :uc, :msg, 'BILL', 'QUEUED', :ts);",
          {{"ph", phone}, {"uc", unitCode}, {"msg", text}, {"ts", now.seconds}});
    }
  });
  if (error) {
    // The error text is upper-cased so the match does not depend on its case; any other database
    // error is passed on as it stands.
    errorMessage = ToUpper(*error).find("UNIQUE") != std::string::npos
                       ? msg::AlreadyBilled(profile.unitSingular, unitCode, month)
                       : *error;
    return false;
  }
  return true;
}

bool TZidiDB::BillAllFixed(const std::string& billingMonth, std::int32_t& billedCount, std::string& errorMessage) {
  billedCount = 0;
  errorMessage.clear();
  struct Pending {
    std::int32_t id;
    double reading;
  };
  std::vector<Pending> pending;
  // The list is read to the end before billing starts, so this query is closed when BillUnit
  // writes to the same table.
  for (TZidiQuery q = NewQuery("SELECT id, last_water_reading FROM units WHERE occupied = 1 ORDER BY id ASC;");
       !q.Eof(); q.Next())
    pending.push_back({static_cast<std::int32_t>(q.Int("id")), q.Real("last_water_reading")});
  // Each unit's bill commits on its own; a unit already billed for the month is skipped.
  for (const Pending& unit : pending) {
    double total = 0;
    std::string ignored;
    // Passing the last reading back gives zero water units, so the bill is rent plus service.
    // Refusals are not reported: the result stays true, and billedCount tells how many units were
    // billed.
    if (BillUnit(unit.id, billingMonth, unit.reading, total, ignored)) ++billedCount;
  }
  return true;
}

}  // namespace kodiva
