/*
 * Gives the ledger tests their common ground: a database of their own, a fixed clock, and short
 * helpers to add units and read single values back. Tests act through db_ and use the helpers to
 * look at the stored rows directly. LedgerSnapshot turns the tables into one text, so that
 * equality of two texts means nothing was written in between.
 */
#pragma once
// A fresh ledger on a temporary database with the clock fixed at 2025-03-15 10:30 local time.

#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "common/clock.h"
#include "ledger/zidi_db.h"
#include "support/temp_dir.h"

namespace kodiva::testing {

inline std::time_t LocalTime(int year, int month, int day, int hour = 10, int minute = 30) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  // A negative value leaves it to mktime to work out whether daylight saving applies on that date.
  t.tm_isdst = -1;
  return std::mktime(&t);
}

// Every row of every table the ledger writes, to compare two ledgers or a ledger before and after.
inline std::string LedgerSnapshot(TZidiDB& db) {
  std::string all;
  for (const char* table : {"units", "monthly_bills", "rent_receipts", "mpesa_unmatched", "sms_outbox",
                            "zidi_expenses", "deposit_settlements", "ledger_totals"}) {
    // Begins as an empty SQL literal so that the loop can append each column with the || operator.
    std::string row = "''";
    // The columns are read from the schema, so a new one is covered without a change here. quote()
    // turns NULL into text; a bare NULL would make the whole joined row NULL.
    for (auto c = db.NewQuery(std::string("PRAGMA table_info(") + table + ");"); !c.Eof(); c.Next())
      row += " || '|' || quote(" + c.Text("name") + ")";
    all += std::string(table) + ":";
    for (auto q = db.NewQuery("SELECT " + row + " AS r FROM " + table + " ORDER BY rowid;"); !q.Eof(); q.Next())
      all += q.Text("r") + ";";
  }
  return all;
}

class LedgerTest : public ::testing::Test {
 protected:
  // Members are built in this order and destroyed in reverse: the clock is set before the database
  // opens, and the database closes before the directory object goes.
  ScopedClock clock_{LocalTime(2025, 3, 15)};
  TempDir dir_;
  TZidiDB db_{dir_ / "kodiva.sqlite3"};

  // Saves a unit and returns its id.
  std::int32_t AddUnit(const std::string& code, double rent, const std::string& tenant = "",
                       const std::string& phone = "", double balance = 0, double deposit = 0, double reading = 0,
                       double service = 0) {
    std::string error;
    // EXPECT, not ASSERT, because ASSERT can only be used in a function returning void.
    EXPECT_TRUE(db_.SaveUnit(code, "", rent, service, reading, tenant, phone, deposit, balance, error)) << error;
    // Looks for the code as given, so pass it in its stored form, such as A1 and not hse a1.
    return UnitId(code);
  }
  std::int32_t UnitId(const std::string& code) {
    auto q = db_.NewQuery("SELECT id FROM units WHERE unit_code = :c;", {{"c", code}});
    return q.Eof() ? 0 : static_cast<std::int32_t>(q.Int("id"));
  }
  double UnitReal(std::int32_t id, const std::string& column) {
    // A column name cannot be bound as a parameter, so it is pasted into the SQL.
    return db_.NewQuery("SELECT " + column + " AS v FROM units WHERE id = :id;", {{"id", std::int64_t{id}}})
        .Real("v");
  }
  std::string UnitText(std::int32_t id, const std::string& column) {
    return db_.NewQuery("SELECT " + column + " AS v FROM units WHERE id = :id;", {{"id", std::int64_t{id}}})
        .Text("v");
  }
  std::int64_t Count(const std::string& table, const std::string& where = "1=1") {
    return db_.NewQuery("SELECT COUNT(*) AS n FROM " + table + " WHERE " + where + ";").Int("n");
  }
  // To show that a refusal wrote nothing.
  std::string Snapshot() { return LedgerSnapshot(db_); }
};

}  // namespace kodiva::testing
