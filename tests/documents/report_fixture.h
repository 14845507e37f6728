/*
 * Gives each test its own database under a temporary folder, a clock held at one moment and a
 * formatter reading from that database. The constructor stores a known property profile; tests
 * then add units and receipts with AddUnit and AddReceipt and call the formatter. Both insert with
 * SQL, so no balance or total is worked out by ledger code. A unit must be added before its
 * receipts, which need the id that AddUnit returns.
 */
#pragma once
// A ledger in a temporary folder with a fixed clock, and rows written straight into its
// tables, so report tests control every stored figure.

#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "common/clock.h"
#include "documents/receipt_formatter.h"
#include "ledger/zidi_db.h"
#include "support/temp_dir.h"

namespace kodiva::testing {

// 2025-03-05 14:30:00 local time.
inline std::time_t FixedReportTime() {
  // Years count from 1900 and months from 0, so 2 is March. The -1 lets mktime find out whether
  // daylight saving time applies.
  std::tm local{};
  local.tm_year = 2025 - 1900;
  local.tm_mon = 2;
  local.tm_mday = 5;
  local.tm_hour = 14;
  local.tm_min = 30;
  local.tm_isdst = -1;
  return std::mktime(&local);
}

class ReportFixture : public ::testing::Test {
 protected:
  // The stored settings are loaded first and only some fields replaced, so the others keep the
  // database's own defaults.
  ReportFixture() : clock(FixedReportTime()), db(dir / "data/kodiva.sqlite3"), formatter(db) {
    TPropertySettings s = db.LoadSettings();
    s.propertyName = "Baraka Court";
    s.unitSingular = "House";
    s.unitPlural = "Houses";
    s.serviceLabel = "Garbage";
    s.brandColor = "#1d4ed8";
    s.waterRate = 150;
    SaveProfile(s);
  }

  // A failed ASSERT_TRUE returns from its function without a value, which a constructor does not
  // allow; hence this separate void method.
  void SaveProfile(const TPropertySettings& s) {
    std::string error;
    ASSERT_TRUE(db.SaveSettings(s, error)) << error;
  }

  // Balance and deposit are stored as given and need not agree with any receipt.
  std::int64_t AddUnit(const std::string& code, bool occupied, const std::string& tenant, double rent, double deposit,
                       double balance, const std::string& phone = "254712345678") {
    WriteError error = db.Write(
        "INSERT INTO units (unit_code, unit_category, monthly_rent, last_water_reading, tenant_name, tenant_phone, "
        "deposit_held, balance_kes, occupied, updated_at) VALUES (:code, '1 Bedroom', :rent, 12.34, :tenant, :phone, "
        ":deposit, :balance, :occupied, '2025-03-01 08:00');",
        {{":code", code}, {":rent", rent}, {":tenant", tenant}, {":phone", phone}, {":deposit", deposit},
         {":balance", balance}, {":occupied", std::int64_t{occupied ? 1 : 0}}});
    EXPECT_FALSE(error) << *error;
    // The highest id is that of the row just inserted, as long as nothing else writes to the table
    // in between.
    return db.NewQuery("SELECT MAX(id) AS id FROM units;").Int("id");
  }

  // The total is the sum of the three parts, while balanceAfter is stored as passed. The unit's
  // own balance is not touched.
  void AddReceipt(const std::string& receiptNo, std::int64_t unitId, const std::string& tenant, const std::string& mode,
                  const std::string& code, double rent, double utility, double deposit, double balanceAfter,
                  const std::string& createdAt = "2025-03-05 14:30:12") {
    // An empty code is stored as NULL, not as an empty text.
    sql::Value mpesa = code.empty() ? sql::Value(nullptr) : sql::Value(code);
    WriteError error = db.Write(
        "INSERT INTO rent_receipts (receipt_no, unit_id, tenant_name, payment_mode, mpesa_code, rent_paid_kes, "
        "utility_paid_kes, deposit_paid_kes, total_paid_kes, balance_after_kes, created_at) VALUES (:no, :unit, "
        ":tenant, :mode, :code, :rent, :utility, :deposit, :total, :balance, :created);",
        {{":no", receiptNo}, {":unit", unitId}, {":tenant", tenant}, {":mode", mode}, {":code", mpesa},
         {":rent", rent}, {":utility", utility}, {":deposit", deposit}, {":total", rent + utility + deposit},
         {":balance", balanceAfter}, {":created", createdAt}});
    EXPECT_FALSE(error) << *error;
  }

  // The order of these members matters: the folder must exist before the database is opened in it,
  // and the formatter needs the database. Destruction runs in reverse, so the folder goes last.
  TempDir dir;
  ScopedClock clock;
  TZidiDB db;
  TReceiptFormatter formatter;
};

}  // namespace kodiva::testing
