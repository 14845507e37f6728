/*
 * Holds the SQL that sets up a ledger database connection, builds the tables and indexes, and
 * tidies the database before closing. These are compile-time strings with no logic of their own,
 * so the code that runs them decides when each takes effect. The settings belong before the
 * schema, because foreign key enforcement cannot be switched on inside a transaction. The
 * running-totals triggers are attached to four of these tables, so those tables must exist before
 * the triggers are created.
 */
#pragma once
// The ledger's tables, created in this order; an existing table is left unchanged.

#include <array>
#include <string_view>

namespace kodiva {

// Only the WAL journal mode is remembered in the database file; the other settings last as long as
// the connection, so every new connection needs this text. Without foreign_keys=ON, SQLite ignores
// the REFERENCES clauses below. With WAL, synchronous=NORMAL can lose the latest commits in a
// power cut but does not corrupt the database. A negative cache_size counts KiB, so -8000 is about
// 8 MB; mmap_size is 32 MiB, and a locked database is waited for up to 5000 ms.
inline constexpr std::string_view kConnectionSettingsSql =
    "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA temp_store=MEMORY; PRAGMA cache_size=-8000; "
    "PRAGMA mmap_size=33554432; PRAGMA busy_timeout=5000; PRAGMA foreign_keys=ON;";

// The checkpoint copies the write-ahead log into the database file and cuts the log to zero bytes;
// it cannot run inside an open transaction. The optimize step refreshes the query planner's
// statistics where SQLite finds that useful.
inline constexpr std::string_view kClosingSql = "PRAGMA wal_checkpoint(TRUNCATE); PRAGMA optimize;";

// The array size counts indexes as well as tables, so it must grow with each entry added. A column
// added to a CREATE TABLE here does not reach a database that already has the table. The unique
// unit_code is what saving a unit relies on to detect an existing one. In rent_receipts,
// mpesa_code may be NULL on many rows, but two equal texts, even empty ones, collide. The status
// defaults 'OPEN' and 'QUEUED' are the exact words the totals triggers count.
inline constexpr std::array<std::string_view, 12> kSchemaSql = {
    "CREATE TABLE IF NOT EXISTS property_settings ("
    " id INTEGER PRIMARY KEY CHECK (id = 1),"
    " property_name TEXT NOT NULL,"
    " property_type TEXT NOT NULL,"
    " tagline TEXT NOT NULL,"
    " location_line TEXT NOT NULL,"
    " phone_email TEXT NOT NULL,"
    " landlord_kra_pin TEXT NOT NULL,"
    " paybill_details TEXT NOT NULL,"
    " water_rate REAL NOT NULL DEFAULT 150.0,"
    " receipt_note TEXT NOT NULL,"
    " logo_data_uri TEXT NOT NULL DEFAULT '',"
    " brand_color TEXT NOT NULL DEFAULT '#1d4ed8',"
    " unit_singular TEXT NOT NULL,"
    " unit_plural TEXT NOT NULL,"
    " service_label TEXT NOT NULL,"
    " sign1_title TEXT NOT NULL,"
    " sign2_title TEXT NOT NULL,"
    " sign3_title TEXT NOT NULL);",

    "CREATE TABLE IF NOT EXISTS units ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " unit_code TEXT NOT NULL UNIQUE,"
    " unit_category TEXT NOT NULL DEFAULT '1 Bedroom',"
    " monthly_rent REAL NOT NULL,"
    " garbage_fee REAL NOT NULL DEFAULT 0,"
    " last_water_reading REAL NOT NULL DEFAULT 0,"
    " tenant_name TEXT NOT NULL DEFAULT '',"
    " tenant_phone TEXT NOT NULL DEFAULT '',"
    " deposit_held REAL NOT NULL DEFAULT 0,"
    " balance_kes REAL NOT NULL DEFAULT 0,"
    " occupied INTEGER NOT NULL DEFAULT 0,"
    " updated_at TEXT NOT NULL);",

    "CREATE INDEX IF NOT EXISTS idx_units_phone ON units(tenant_phone);",

    "CREATE TABLE IF NOT EXISTS monthly_bills ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " unit_id INTEGER NOT NULL REFERENCES units(id),"
    " billing_month TEXT NOT NULL,"
    " prev_reading REAL NOT NULL DEFAULT 0,"
    " curr_reading REAL NOT NULL DEFAULT 0,"
    " water_units REAL NOT NULL DEFAULT 0,"
    " water_kes REAL NOT NULL DEFAULT 0,"
    " rent_kes REAL NOT NULL,"
    " garbage_kes REAL NOT NULL DEFAULT 0,"
    " total_bill_kes REAL NOT NULL,"
    " created_at TEXT NOT NULL,"
    " UNIQUE(unit_id, billing_month));",

    "CREATE TABLE IF NOT EXISTS rent_receipts ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " receipt_no TEXT NOT NULL UNIQUE,"
    " unit_id INTEGER NOT NULL REFERENCES units(id),"
    " tenant_name TEXT NOT NULL,"
    " payment_mode TEXT NOT NULL,"
    " mpesa_code TEXT UNIQUE,"
    " rent_paid_kes REAL NOT NULL DEFAULT 0,"
    " utility_paid_kes REAL NOT NULL DEFAULT 0,"
    " deposit_paid_kes REAL NOT NULL DEFAULT 0,"
    " total_paid_kes REAL NOT NULL,"
    " balance_after_kes REAL NOT NULL DEFAULT 0,"
    " notes TEXT NOT NULL DEFAULT '',"
    " created_at TEXT NOT NULL);",

    "CREATE TABLE IF NOT EXISTS mpesa_unmatched ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " mpesa_code TEXT NOT NULL UNIQUE,"
    " sender_phone TEXT NOT NULL,"
    " sender_name TEXT NOT NULL,"
    " account_hint TEXT NOT NULL,"
    " amount_kes REAL NOT NULL,"
    " tx_time TEXT NOT NULL,"
    " status TEXT NOT NULL DEFAULT 'OPEN',"
    " matched_receipt_no TEXT NOT NULL DEFAULT '');",
    // The lists the interface shows read their newest rows through these indexes (the row id
    // ends each index) instead of sorting the whole table on every request.
    "CREATE INDEX IF NOT EXISTS idx_unmatched_status ON mpesa_unmatched(status);",

    "CREATE TABLE IF NOT EXISTS sms_outbox ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " recipient_phone TEXT NOT NULL,"
    " unit_code TEXT NOT NULL,"
    " message_body TEXT NOT NULL,"
    " category TEXT NOT NULL,"
    " status TEXT NOT NULL DEFAULT 'QUEUED',"
    " created_at TEXT NOT NULL);",

    "CREATE TABLE IF NOT EXISTS zidi_expenses ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " expense_date TEXT NOT NULL,"
    " category TEXT NOT NULL,"
    " house_code TEXT NOT NULL DEFAULT '',"
    " payee TEXT NOT NULL,"
    " amount_kes REAL NOT NULL,"
    " payment_mode TEXT NOT NULL DEFAULT 'M-Pesa',"
    " notes TEXT NOT NULL DEFAULT '');",
    "CREATE INDEX IF NOT EXISTS idx_expenses_date ON zidi_expenses(expense_date);",

    "CREATE TABLE IF NOT EXISTS deposit_settlements ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " settle_date TEXT NOT NULL,"
    " unit_id INTEGER NOT NULL DEFAULT 0,"
    " house_code TEXT NOT NULL,"
    " tenant_name TEXT NOT NULL,"
    " deposit_held_kes REAL NOT NULL DEFAULT 0,"
    " arrears_deducted_kes REAL NOT NULL DEFAULT 0,"
    " repair_deducted_kes REAL NOT NULL DEFAULT 0,"
    " net_refund_kes REAL NOT NULL DEFAULT 0,"
    " notes TEXT NOT NULL DEFAULT '');",
    "CREATE INDEX IF NOT EXISTS idx_settlements_date ON deposit_settlements(settle_date);",
};

}  // namespace kodiva
