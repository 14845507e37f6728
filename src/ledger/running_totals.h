#pragma once
// The summary's history-wide totals (money received, expenses, open Paybill rows, queued
// SMS), kept in a table of their own so that reading them does not scan every receipt.
// Triggers update the row inside the transaction of every write that changes a counted
// row, whatever writes it, so the totals cannot drift from the rows they count.

#include <array>
#include <string_view>

namespace kodiva {

inline constexpr std::string_view kTotalsTableSql =
    // The sums may be NULL: infinite figures stored before amounts were limited add up to a
    // NaN, which SQLite keeps as NULL, just as a sum over the rows gives; a write must not fail for it.
    "CREATE TABLE IF NOT EXISTS ledger_totals ("
    " id INTEGER PRIMARY KEY CHECK (id = 1),"
    " receipt_count INTEGER NOT NULL DEFAULT 0,"
    " total_paid_kes REAL DEFAULT 0,"
    " rent_paid_kes REAL DEFAULT 0,"
    " utility_paid_kes REAL DEFAULT 0,"
    " deposit_paid_kes REAL DEFAULT 0,"
    " expenses_kes REAL DEFAULT 0,"
    " open_unmatched INTEGER NOT NULL DEFAULT 0,"
    " queued_sms INTEGER NOT NULL DEFAULT 0);";

inline constexpr std::array<std::string_view, 12> kTotalsTriggerSql = {
    "CREATE TRIGGER IF NOT EXISTS ledger_totals_receipt_in AFTER INSERT ON rent_receipts BEGIN "
    "UPDATE ledger_totals SET receipt_count = receipt_count + 1, total_paid_kes = total_paid_kes + "
    "NEW.total_paid_kes, rent_paid_kes = rent_paid_kes + NEW.rent_paid_kes, utility_paid_kes = utility_paid_kes + "
    "NEW.utility_paid_kes, deposit_paid_kes = deposit_paid_kes + NEW.deposit_paid_kes WHERE id = 1; END;",
    "CREATE TRIGGER IF NOT EXISTS ledger_totals_receipt_out AFTER DELETE ON rent_receipts BEGIN "
    "UPDATE ledger_totals SET receipt_count = receipt_count - 1, total_paid_kes = total_paid_kes - "
    "OLD.total_paid_kes, rent_paid_kes = rent_paid_kes - OLD.rent_paid_kes, utility_paid_kes = utility_paid_kes - "
    "OLD.utility_paid_kes, deposit_paid_kes = deposit_paid_kes - OLD.deposit_paid_kes WHERE id = 1; END;",
    "CREATE TRIGGER IF NOT EXISTS ledger_totals_receipt_edit AFTER UPDATE OF total_paid_kes, rent_paid_kes, "
    "utility_paid_kes, deposit_paid_kes ON rent_receipts BEGIN "
    "UPDATE ledger_totals SET total_paid_kes = total_paid_kes - OLD.total_paid_kes + NEW.total_paid_kes, "
    "rent_paid_kes = rent_paid_kes - OLD.rent_paid_kes + NEW.rent_paid_kes, utility_paid_kes = utility_paid_kes - "
    "OLD.utility_paid_kes + NEW.utility_paid_kes, deposit_paid_kes = deposit_paid_kes - OLD.deposit_paid_kes + "
    "NEW.deposit_paid_kes WHERE id = 1; END;",
    "CREATE TRIGGER IF NOT EXISTS ledger_totals_expense_in AFTER INSERT ON zidi_expenses BEGIN "
    "UPDATE ledger_totals SET expenses_kes = expenses_kes + NEW.amount_kes WHERE id = 1; END;",
    "CREATE TRIGGER IF NOT EXISTS ledger_totals_expense_out AFTER DELETE ON zidi_expenses BEGIN "
    "UPDATE ledger_totals SET expenses_kes = expenses_kes - OLD.amount_kes WHERE id = 1; END;",
    "CREATE TRIGGER IF NOT EXISTS ledger_totals_expense_edit AFTER UPDATE OF amount_kes ON zidi_expenses BEGIN "
    "UPDATE ledger_totals SET expenses_kes = expenses_kes - OLD.amount_kes + NEW.amount_kes WHERE id = 1; END;",
    "CREATE TRIGGER IF NOT EXISTS ledger_totals_unmatched_in AFTER INSERT ON mpesa_unmatched "
    "WHEN NEW.status = 'OPEN' BEGIN UPDATE ledger_totals SET open_unmatched = open_unmatched + 1 WHERE id = 1; END;",
    "CREATE TRIGGER IF NOT EXISTS ledger_totals_unmatched_out AFTER DELETE ON mpesa_unmatched "
    "WHEN OLD.status = 'OPEN' BEGIN UPDATE ledger_totals SET open_unmatched = open_unmatched - 1 WHERE id = 1; END;",
    "CREATE TRIGGER IF NOT EXISTS ledger_totals_unmatched_edit AFTER UPDATE OF status ON mpesa_unmatched "
    "WHEN (OLD.status = 'OPEN') <> (NEW.status = 'OPEN') BEGIN UPDATE ledger_totals SET open_unmatched = "
    "open_unmatched + (NEW.status = 'OPEN') - (OLD.status = 'OPEN') WHERE id = 1; END;",
    "CREATE TRIGGER IF NOT EXISTS ledger_totals_sms_in AFTER INSERT ON sms_outbox "
    "WHEN NEW.status = 'QUEUED' BEGIN UPDATE ledger_totals SET queued_sms = queued_sms + 1 WHERE id = 1; END;",
    "CREATE TRIGGER IF NOT EXISTS ledger_totals_sms_out AFTER DELETE ON sms_outbox "
    "WHEN OLD.status = 'QUEUED' BEGIN UPDATE ledger_totals SET queued_sms = queued_sms - 1 WHERE id = 1; END;",
    "CREATE TRIGGER IF NOT EXISTS ledger_totals_sms_edit AFTER UPDATE OF status ON sms_outbox "
    "WHEN (OLD.status = 'QUEUED') <> (NEW.status = 'QUEUED') BEGIN UPDATE ledger_totals SET queued_sms = "
    "queued_sms + (NEW.status = 'QUEUED') - (OLD.status = 'QUEUED') WHERE id = 1; END;",
};

// A full recount, with the same sums the summary made over the rows themselves: adding in
// row order, as the triggers do, gives the same figures to the last bit.
inline constexpr std::string_view kRecountTotalsSql =
    "INSERT OR REPLACE INTO ledger_totals (id, receipt_count, total_paid_kes, rent_paid_kes, utility_paid_kes, "
    "deposit_paid_kes, expenses_kes, open_unmatched, queued_sms) SELECT 1, r.cnt, r.tot, r.rnt, r.utl, r.dep, "
    "(SELECT COALESCE(SUM(amount_kes), 0) FROM zidi_expenses), "
    "(SELECT COUNT(*) FROM mpesa_unmatched WHERE status = 'OPEN'), "
    "(SELECT COUNT(*) FROM sms_outbox WHERE status = 'QUEUED') FROM ("
    "SELECT COUNT(*) AS cnt, COALESCE(SUM(total_paid_kes),0) AS tot, COALESCE(SUM(rent_paid_kes),0) AS rnt, "
    "COALESCE(SUM(utility_paid_kes),0) AS utl, COALESCE(SUM(deposit_paid_kes),0) AS dep FROM rent_receipts) r;";

inline constexpr std::string_view kReadTotalsSql =
    "SELECT receipt_count, total_paid_kes, rent_paid_kes, utility_paid_kes, deposit_paid_kes, expenses_kes, "
    "open_unmatched, queued_sms FROM ledger_totals WHERE id = 1;";

}  // namespace kodiva
