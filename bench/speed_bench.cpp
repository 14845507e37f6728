/*
 * Times receipts, a Paybill statement import and page loads against a server process, then prints
 * rates, ratios and whether each target is met. The receipt and import benches first read the
 * occupied units from the source database, then run the raw, the direct and the HTTP side on
 * copies of it, so the sides start from the same rows. TRawLedger supplies the baseline: it runs
 * the per-row SQL through cached statements, and its receipt steps serve both the single-receipt
 * path and the import path. A refused HTTP receipt or a differing import reply raises an
 * exception, while a missed target is merely printed.
 */
#include "speed_bench.h"

#include <sqlite3.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <fstream>
#include <mutex>
#include <random>
#include <stdexcept>
#include <thread>

#include "api/json_reply.h"
#include "common/text.h"
#include "ledger/codes.h"
#include "ledger/messages.h"
#include "ledger/money.h"
#include "ledger/paybill_csv.h"
#include "ledger/schema.h"
#include "ledger/zidi_db.h"
#include "platform/sqlite.h"
#include "support/http_client.h"
#include "keep_alive_client.h"

namespace kodiva::bench {

namespace {

// The same statements the ledger runs, prepared once on a connection of their own with the
// ledger's connection settings.
class TRawLedger {
 public:
  explicit TRawLedger(const std::string& path) : connection_(path) {
    connection_.ExecIgnoringErrors(std::string(kConnectionSettingsSql));
  }
  // Finds the cached statement by the address of sqlText, not by its characters. Callers must
  // therefore pass string literals or other text that stays put: a reused buffer holding new SQL
  // would return the old statement. Preparation happens on first use, so it falls inside a timed
  // run once per statement.
  sqlite3_stmt* Statement(const char* sqlText) {
    auto it = statements_.find(sqlText);
    if (it != statements_.end()) return it->second.get();
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(connection_.Handle(), sqlText, -1, &raw, nullptr) != SQLITE_OK)
      throw sql::Error(sqlite3_errmsg(connection_.Handle()));
    // The map takes ownership here and finalizes the statement when the object is destroyed;
    // callers just borrow the pointer.
    statements_.emplace(sqlText, Handle(raw, &sqlite3_finalize));
    return raw;
  }
  // Steps to the end, or to the first row when wanted; resets afterwards through Done().
  bool Step(sqlite3_stmt* statement) {
    // True means a row is ready, and its columns must be read before Done() or the next step.
    // False means the statement ran to its end, which is the normal outcome for a write.
    int rc = sqlite3_step(statement);
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) throw sql::Error(sqlite3_errmsg(connection_.Handle()));
    return false;
  }
  // Both calls are needed before the statement is used again. The reset ends the current
  // execution, and clearing drops the pointers bound with SQLITE_STATIC, which refer to strings
  // owned by the caller that may soon be gone.
  void Done(sqlite3_stmt* statement) {
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
  }
  void Exec(const char* sqlText) {
    sqlite3_stmt* s = Statement(sqlText);
    Step(s);
    Done(s);
  }

  // The writes of one receipt: duplicate check, the unit, the next number, the receipt, the
  // unit's balance and the thank-you SMS.
  bool Receipt(std::int64_t unitId, const std::string& code, double rent, double utility) {
    // A code already on a receipt returns false before a transaction is opened, so nothing is
    // written. SQLITE_STATIC makes SQLite read the caller's bytes in place, which holds because
    // code outlives the step and Done().
    sqlite3_stmt* dup = Statement("SELECT receipt_no FROM rent_receipts WHERE mpesa_code = ? LIMIT 1;");
    sqlite3_bind_text(dup, 1, code.data(), static_cast<int>(code.size()), SQLITE_STATIC);
    bool taken = Step(dup);
    Done(dup);
    if (taken) return false;
    // IMMEDIATE takes the write lock at the start, so no other connection can insert a receipt
    // between reading the highest id and storing the new one. Each receipt pays for its own commit
    // here, unlike the import, which shares one among many rows.
    Exec("BEGIN IMMEDIATE;");
    ReceiptInTransaction(unitId, code, rent, utility);
    Exec("COMMIT;");
    return true;
  }

  // One statement row as the import treats it: duplicate check, match, then park or receipt.
  void ImportRow(const std::string& code, const std::string& phone, const std::string& name,
                 const std::string& account, double amount, const std::string& time) {
    // The one parameter ?1 serves both halves, so a code counts as seen whether it was receipted
    // or parked. Rows written earlier in the same open transaction are visible too, which catches
    // a code repeated within one batch.
    sqlite3_stmt* seen = Statement(
        "SELECT 1 FROM rent_receipts WHERE mpesa_code = ?1 UNION ALL SELECT 1 FROM mpesa_unmatched WHERE "
        "mpesa_code = ?1;");
    sqlite3_bind_text(seen, 1, code.data(), static_cast<int>(code.size()), SQLITE_STATIC);
    bool duplicate = Step(seen);
    Done(seen);
    if (duplicate) return;
    std::string unitCode = NormalizeUnitCode(account);
    // A unit whose code matches sorts before one that matches by phone, and LIMIT 1 keeps the
    // better match. If the account names unit A and the phone belongs to the tenant of unit B, the
    // payment goes to A. The test for an empty tenant_phone stops a row without a phone from
    // matching units that have none.
    sqlite3_stmt* match = Statement(
        "SELECT id, monthly_rent FROM units WHERE unit_code = ?1 OR (tenant_phone <> '' AND tenant_phone = ?2) "
        "ORDER BY CASE WHEN unit_code = ?1 THEN 0 ELSE 1 END LIMIT 1;");
    sqlite3_bind_text(match, 1, unitCode.data(), static_cast<int>(unitCode.size()), SQLITE_STATIC);
    sqlite3_bind_text(match, 2, phone.data(), static_cast<int>(phone.size()), SQLITE_STATIC);
    // No match leaves unitId at 0, which sends the row to the parking branch below. The id and
    // rent are copied out before Done() because the reset invalidates the row.
    std::int64_t unitId = Step(match) ? sqlite3_column_int64(match, 0) : 0;
    double rent = unitId ? sqlite3_column_double(match, 1) : 0;
    Done(match);
    if (unitId <= 0) {
      sqlite3_stmt* park = Statement(
          "INSERT INTO mpesa_unmatched (mpesa_code, sender_phone, sender_name, account_hint, amount_kes, tx_time, "
          "status) VALUES (?, ?, ?, ?, ?, ?, 'OPEN');");
      // Pairs each text with its parameter position. Position 5 is left out because the amount is
      // bound separately as a number. The pointers refer to the function's own parameters, so they
      // stay valid until Done().
      const std::pair<int, const std::string*> texts[] = {{1, &code}, {2, &phone}, {3, &name}, {4, &account}, {6, &time}};
      for (auto [i, text] : texts)
        sqlite3_bind_text(park, i, text->data(), static_cast<int>(text->size()), SQLITE_STATIC);
      sqlite3_bind_double(park, 5, amount);
      Step(park);
      Done(park);
      return;
    }
    // The matched unit's rent decides how the single amount is divided, and the two parts are then
    // booked as one receipt. No transaction is opened here; the caller's batch covers the write.
    TPaybillSplit split = SplitPaybillAmount(amount, rent);
    ReceiptInTransaction(unitId, code, split.rentPart, split.utilityPart);
  }

  // Shared by Receipt() and ImportRow(), which differ in who opens the transaction. One must be
  // open already, so that the number, the receipt, the balance and the message are stored
  // together. unitId must belong to an existing unit, as its columns are read straight after the
  // step.
  void ReceiptInTransaction(std::int64_t unitId, const std::string& code, double rent, double utility) {
    sqlite3_stmt* unit = Statement("SELECT * FROM units WHERE id = ?;");
    sqlite3_bind_int64(unit, 1, unitId);
    Step(unit);
    // SELECT * makes these indexes depend on the column order of the units table: 1 is the code, 7
    // the phone, 8 the deposit and 9 the balance. Adding a column before them in the schema means
    // changing the numbers here. The texts are copied into strings because SQLite's buffers do not
    // survive Done().
    std::string unitCode(reinterpret_cast<const char*>(sqlite3_column_text(unit, 1)));
    std::string phone(reinterpret_cast<const char*>(sqlite3_column_text(unit, 7)));
    double balance = sqlite3_column_double(unit, 9), deposit = sqlite3_column_double(unit, 8);
    Done(unit);
    // With 100000 as the highest id the new number is RNT-2025-100001, and an empty table gives
    // RNT-2025-1. The open write transaction keeps the value from being taken by another
    // connection before the insert.
    sqlite3_stmt* next = Statement("SELECT COALESCE(MAX(id), 0) + 1 AS nxt FROM rent_receipts;");
    Step(next);
    std::string number = "RNT-2025-" + std::to_string(sqlite3_column_int64(next, 0));
    Done(next);
    // A positive balance is money owed, so payments reduce it. Owing 2000 and paying 1500 rent
    // with no utility leaves 500; paying 2500 instead leaves -500, a credit. The same figure goes
    // into the receipt and the unit, which keeps the two in agreement.
    double after = balance - rent - utility;
    sqlite3_stmt* insert = Statement(
        "INSERT INTO rent_receipts ( receipt_no, unit_id, tenant_name, payment_mode, mpesa_code, rent_paid_kes, "
        "utility_paid_kes, deposit_paid_kes, total_paid_kes, balance_after_kes, notes, created_at) VALUES "
        "(?, ?, 'Tenant', 'M-Pesa Paybill', ?, ?, ?, 0, ?, ?, '', '2025-03-01 10:00:00');");
    sqlite3_bind_text(insert, 1, number.data(), static_cast<int>(number.size()), SQLITE_STATIC);
    sqlite3_bind_int64(insert, 2, unitId);
    sqlite3_bind_text(insert, 3, code.data(), static_cast<int>(code.size()), SQLITE_STATIC);
    sqlite3_bind_double(insert, 4, rent);
    sqlite3_bind_double(insert, 5, utility);
    sqlite3_bind_double(insert, 6, rent + utility);
    sqlite3_bind_double(insert, 7, after);
    Step(insert);
    Done(insert);
    // The deposit is written back exactly as read, since these receipts carry no deposit part.
    sqlite3_stmt* update =
        Statement("UPDATE units SET balance_kes = ?, deposit_held = ?, updated_at = '2025-03-01 10:00' WHERE id = ?;");
    sqlite3_bind_double(update, 1, after);
    sqlite3_bind_double(update, 2, deposit);
    sqlite3_bind_int64(update, 3, unitId);
    Step(update);
    Done(update);
    // A unit without a phone gets its receipt but no queued message, so the number of writes per
    // receipt depends on the unit.
    if (!phone.empty()) {
      std::string body = "Payment of KES received for " + unitCode + ", receipt " + number + ". Thank you.";
      sqlite3_stmt* sms = Statement(
          "INSERT INTO sms_outbox (recipient_phone, unit_code, message_body, category, status, created_at) "
          "VALUES (?, ?, ?, 'RECEIPT', 'QUEUED', '2025-03-01 10:00:00');");
      sqlite3_bind_text(sms, 1, phone.data(), static_cast<int>(phone.size()), SQLITE_STATIC);
      sqlite3_bind_text(sms, 2, unitCode.data(), static_cast<int>(unitCode.size()), SQLITE_STATIC);
      sqlite3_bind_text(sms, 3, body.data(), static_cast<int>(body.size()), SQLITE_STATIC);
      Step(sms);
      Done(sms);
    }
  }

  // Ordering by id gives a fixed list for a given database, so the index arithmetic in the benches
  // picks the same units on each copy.
  std::vector<std::pair<std::int64_t, std::string>> OccupiedUnits() {
    std::vector<std::pair<std::int64_t, std::string>> units;
    sqlite3_stmt* s = Statement("SELECT id, unit_code FROM units WHERE occupied = 1 ORDER BY id;");
    while (Step(s)) units.emplace_back(sqlite3_column_int64(s, 0), reinterpret_cast<const char*>(sqlite3_column_text(s, 1)));
    Done(s);
    return units;
  }

 private:
  using Handle = std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)>;
  // Must stay declared before statements_. Members are destroyed in reverse order, so the
  // statements are finalized while their connection is still open.
  sql::Connection connection_;
  std::map<const char*, Handle> statements_;
};

// Reports the verdict without affecting control flow or the exit status.
void PrintTarget(const char* what, bool met, const std::string& detail) {
  std::printf("  target: %s -> %s (%s)\n", what, met ? "MET" : "NOT MET", detail.c_str());
}

// A pattern with one placeholder simply ignores b. Results longer than 159 characters are cut off
// by snprintf.
std::string Format(const char* pattern, double a, double b = 0) {
  char text[160];
  std::snprintf(text, sizeof text, pattern, a, b);
  return text;
}

double MiB(long kib) { return static_cast<double>(kib) / 1024; }

}  // namespace

// The database needs at least one occupied unit, because units are chosen modulo the length of
// that list. With the defaults, 8 clients times 600 receipts make 4800 receipts for each measured
// way.
void RunReceiptsBench(const std::string& dbPath, const fs::path& scratch, const TSpeedOptions& options) {
  const int total = options.clients * options.receiptsPerClient;
  std::printf("\nReceipts: %d clients x %d receipts over HTTP, against raw SQLite in one thread\n", options.clients,
              options.receiptsPerClient);
  std::fflush(stdout);
  std::vector<std::pair<std::int64_t, std::string>> units;
  {
    // The inner scope closes this connection before the database is copied.
    TRawLedger probe(dbPath);
    units = probe.OccupiedUnits();
  }
  double rawMs = 0, directMs = 0, httpMs = 0, freshConnectionsMs = 0;
  {
    std::string copy = CopyDatabase(dbPath, scratch, "receipts_raw");
    TRawLedger raw(copy);
    Clock::time_point start = Clock::now();
    // Stepping by 7 spreads the receipts over the units instead of hitting neighbours: with 10
    // units the order is 0, 7, 4, 1 and so on. The counter in the code keeps this loop's own
    // receipts from being taken for duplicates.
    for (int i = 0; i < total; ++i)
      raw.Receipt(units[static_cast<std::size_t>(i * 7) % units.size()].first, "RAWQ" + std::to_string(i), 1500, 0);
    rawMs = ElapsedMs(start);
  }
  {
    std::string copy = CopyDatabase(dbPath, scratch, "receipts_direct");
    TZidiDB db(copy);
    // Started after the database is opened, so opening and copying stay out of the figure.
    Clock::time_point start = Clock::now();
    for (int i = 0; i < total; ++i) {
      TRentReceiptRecord receipt;
      std::string error;
      if (!db.RecordPayment(static_cast<std::int32_t>(units[static_cast<std::size_t>(i * 7) % units.size()].first),
                            "M-Pesa Paybill", "DIRQ" + std::to_string(i), 1500, 0, 0, "", receipt, error))
        throw std::runtime_error(error);
    }
    directMs = ElapsedMs(start);
  }
  {
    std::string copy = CopyDatabase(dbPath, scratch, "receipts_http");
    fs::path appDir = scratch / "receipts_app";
    fs::create_directories(appDir);
    TServerProcess server(copy, appDir.string());
    // Each client posts its receipts one after another, as a browser tab does: over the
    // connection it keeps open, and for comparison over a new connection each.
    auto postAll = [&](const char* codePrefix, bool keepAlive) {
      std::atomic<int> failures{0};
      std::vector<std::thread> clients;
      Clock::time_point start = Clock::now();
      for (int c = 0; c < options.clients; ++c) {
        // c is captured by value because the loop goes on changing it while the thread runs. The
        // other captures are references, which stay valid because the threads are joined before
        // postAll returns.
        clients.emplace_back([&, c] {
          TKeepAliveClient browser(server.Port());
          for (int i = 0; i < options.receiptsPerClient; ++i) {
            // Gives each client its own range of numbers: with 600 receipts each, client 0 uses 0
            // to 599 and client 2 starts at 1200. Codes therefore cannot collide between clients.
            int n = c * options.receiptsPerClient + i;
            std::string body =
                DumpJson(ordered_json{{"unitID", units[static_cast<std::size_t>(n * 7) % units.size()].first},
                                      {"paymentMode", "M-Pesa Paybill"},
                                      {"mpesaCode", codePrefix + std::to_string(n)},
                                      {"rentKES", 1500}});
            bool ok = false;
            if (keepAlive) {
              ok = browser.Post("/api/receipt", body).find("\"ok\":true") != std::string_view::npos;
            } else {
              testing::HttpResult reply = testing::Post(server.Port(), "/api/receipt", body);
              ok = reply.status == 200 && reply.body.find("\"ok\":true") != std::string::npos;
            }
            if (!ok) ++failures;
          }
        });
      }
      for (std::thread& t : clients) t.join();
      // Refusals are counted in the threads and raised here, on the calling thread, where main can
      // catch the exception. A rate that included refused receipts would look better than it is.
      if (failures) throw std::runtime_error(std::to_string(failures.load()) + " receipts were refused");
      return ElapsedMs(start);
    };
    httpMs = postAll("HTTPQ", true);
    freshConnectionsMs = postAll("HTTPN", false);
  }
  // 4800 receipts in 400 ms make 12000 per second. At that raw rate the HTTP side meets its target
  // from 6000 per second upwards.
  double rawRate = total / (rawMs / 1000), httpRate = total / (httpMs / 1000);
  std::printf("  raw SQLite, prepared once, one transaction each: %8.0f receipts/s (%d in %.0f ms)\n", rawRate, total,
              rawMs);
  std::printf("  the ledger's own receipt call, in one thread:  %8.0f receipts/s (%d in %.0f ms)\n",
              total / (directMs / 1000), total, directMs);
  std::printf("  POST /api/receipt from %d clients, kept-alive:  %8.0f receipts/s (%d in %.0f ms)\n", options.clients,
              httpRate, total, httpMs);
  std::printf("  the same, a new connection each:                %8.0f receipts/s (%d in %.0f ms)\n",
              total / (freshConnectionsMs / 1000), total, freshConnectionsMs);
  PrintTarget("receipts over HTTP >= 0.5x the raw rate", httpRate >= 0.5 * rawRate,
              Format("%.2fx", httpRate / rawRate));
}

namespace {

// A statement of rows paying the property's units by their codes, some by the tenant's phone,
// some for accounts no unit has (parked), and some codes repeated (duplicates).
std::string MakeStatement(const std::vector<std::pair<std::int64_t, std::string>>& units, int rows) {
  // The fixed seed gives the same statement for the same units and row count, so separate rounds
  // import identical text.
  std::mt19937 rng(20250301);
  std::string text = std::string(msg::kPaybillTemplateHeader) + "\r\n";
  for (int i = 0; i < rows; ++i) {
    int kind = static_cast<int>(rng() % 100);
    // About one row in twenty reuses the number from seven rows earlier, so row 20 may carry
    // SBQ13. That is a duplicate unless row 13 was itself given an older code. The test on i keeps
    // the number from going negative.
    std::string code = "SBQ" + std::to_string(kind < 5 && i > 10 ? i - 7 : i);
    // About four rows in five name a real unit, with the prefix "hse " that the import has to
    // normalize away. The rest use one of 97 account names made up for parking.
    std::string account = kind < 80 ? "hse " + units[rng() % units.size()].second : "NOUNIT" + std::to_string(i % 97);
    // The minute runs from 10 to 59 and so needs no zero padding, and the phone has ten digits,
    // such as 0710000042 for row 42. The quoted amount lies between 1000.00 and 9999.00, which
    // makes the reader handle quotes.
    text += code + ",2025-03-01 10:" + std::to_string(10 + i % 50) + ",07" + std::to_string(10000000 + i % 900000) +
            ",Payer " + std::to_string(i % 1000) + "," + account + ",\"" + std::to_string(1000 + rng() % 9000) +
            ".00\"\r\n";
  }
  return text;
}

struct TImportRun {
  double ms = 0;
  std::string reply;
  TMemory before, peak, after;
  TTimings stateDuring;  // when polled
};

// Posts the statement to a server of its own on the database at dbPath; with poll, a second
// client asks for "/api/state" every 50 ms while the import runs.
TImportRun RunImportOnServer(const std::string& dbPath, const fs::path& appDir, const std::string& body, bool poll) {
  fs::create_directories(appDir);
  TServerProcess server(dbPath, appDir.string());
  HttpGet(server.Port(), "/api/state");  // the idle process has served the interface once
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  TImportRun run;
  run.before = ReadMemory(server.Pid());
  // Reset after the idle reading and before the import, so the peak belongs to the import and not
  // to startup.
  ResetPeak(server.Pid());
  std::atomic<bool> importing{true};
  std::thread watcher;
  if (poll)
    watcher = std::thread([&] {
      while (importing) {
        Clock::time_point start = Clock::now();
        HttpGet(server.Port(), "/api/state");
        // Checked again after the reply, so a request that outlasted the import is not counted.
        // This thread alone appends to the list, and it is read after the join, so no lock is
        // needed.
        if (importing) run.stateDuring.ms.push_back(ElapsedMs(start));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
    });
  // Sent as a browser sends it, without waiting to gather small segments (no Nagle delay).
  TKeepAliveClient browser(server.Port());
  Clock::time_point start = Clock::now();
  run.reply = browser.Post("/api/import-paybill", body);
  run.ms = ElapsedMs(start);
  importing = false;
  if (watcher.joinable()) watcher.join();
  // Read before the next state request, which could otherwise raise the peak.
  run.peak = ReadMemory(server.Pid());
  HttpGet(server.Port(), "/api/state");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  run.after = ReadMemory(server.Pid());
  return run;
}

// The raw side: the statement's lines read as the import reads them, each row's statements
// run through the C API, 500 rows to a transaction. Returns its time in ms.
double RunRawImport(const std::string& dbPath, const std::string& statement) {
  TRawLedger raw(dbPath);
  Clock::time_point start = Clock::now();
  std::vector<std::string> fields;
  std::size_t pos = 0;
  int inTransaction = 0;
  raw.Exec("BEGIN IMMEDIATE;");
  while (pos < statement.size()) {
    std::string_view line = NextStatementLine(statement, pos);
    SplitCsvFields(line, fields);
    // Skips the header and lines with too few fields before any field is used; skipped lines do
    // not count towards a batch.
    if (fields.size() < 6 || fields[0] == "ReceiptNo") continue;
    // The statement's columns are code, time, phone, name, account and amount, while ImportRow()
    // takes the time last, hence the jump between indexes.
    raw.ImportRow(ToUpper(Trim(fields[0])), NormalizePhone(Trim(fields[2])), Trim(fields[3]), Trim(fields[4]),
                  ParsePaybillAmount(fields[5]), Trim(fields[1]));
    // Counts duplicates and parked rows as well as receipts. At 500 rows a batch, 1200 rows commit
    // after 500 and 1000, and the final commit covers the other 200. When the count divides
    // evenly, that last commit closes an empty transaction.
    if (++inTransaction == TImportPacing::kDefaultRows) {
      raw.Exec("COMMIT;");
      raw.Exec("BEGIN IMMEDIATE;");
      inTransaction = 0;
    }
  }
  raw.Exec("COMMIT;");
  return ElapsedMs(start);
}

// The ledger's own import called in this thread, without a server. Returns its time in ms.
double RunDirectImport(const std::string& dbPath, const std::string& statement) {
  TZidiDB db(dbPath);
  std::int32_t matched = 0, unmatched = 0, duplicates = 0;
  std::string error;
  TPaybillImportNotes notes;
  Clock::time_point start = Clock::now();
  if (!db.ImportPaybillStatement(statement, matched, unmatched, duplicates, error, notes, TImportPacing{}))
    throw std::runtime_error(error);
  return ElapsedMs(start);
}

}  // namespace

void RunImportBench(const std::string& dbPath, const fs::path& scratch, const TSpeedOptions& options) {
  std::vector<std::pair<std::int64_t, std::string>> units;
  {
    TRawLedger probe(dbPath);
    units = probe.OccupiedUnits();
  }
  const std::string statement = MakeStatement(units, options.importRows);
  std::printf("\nImport: %d-row Paybill statement, %.1f MB\n", options.importRows,
              static_cast<double>(statement.size()) / (1024 * 1024));
  std::fflush(stdout);

  // Each round imports the statement three ways on fresh copies, one after the other, so that
  // load from elsewhere on the machine falls on all three alike; the ratio is judged per round.
  std::string body = DumpJson(ordered_json{{"csvText", statement}});
  TTimings raw, direct, http, ratios;
  TImportRun alone;
  for (int round = 0; round < options.importRounds; ++round) {
    const std::string tag = "_" + std::to_string(round);
    raw.ms.push_back(RunRawImport(CopyDatabase(dbPath, scratch, "import_raw" + tag), statement));
    direct.ms.push_back(RunDirectImport(CopyDatabase(dbPath, scratch, "import_direct" + tag), statement));
    TImportRun run = RunImportOnServer(CopyDatabase(dbPath, scratch, "import_http" + tag),
                                       scratch / ("import_app" + tag), body, false);
    http.ms.push_back(run.ms);
    // Divides by the raw time of the same round, which ran shortly before under similar load.
    ratios.ms.push_back(run.ms / raw.ms.back());
    // The first round supplies the memory figures and the reference reply. Later rounds start from
    // equal copies, so a different reply means the import did not do the same work and the timings
    // cannot be compared.
    if (round == 0) alone = std::move(run);
    else if (run.reply != alone.reply) throw std::runtime_error("the import answered otherwise in round " + tag);
  }
  // Then once more with a second client asking for "/api/state" every 50 ms meanwhile.
  TImportRun polled =
      RunImportOnServer(CopyDatabase(dbPath, scratch, "import_polled"), scratch / "import_polled_app", body, true);
  body.clear();
  body.shrink_to_fit();

  std::printf("  result: %s\n", alone.reply.c_str());
  if (polled.reply != alone.reply) throw std::runtime_error("the import answered otherwise while polled: " + polled.reply);
  std::printf("  %d rounds, median (fastest) of each:\n", options.importRounds);
  std::printf("  raw SQLite, same per-row statements, %d rows per transaction: %6.0f ms (%.0f)\n",
              TImportPacing::kDefaultRows, raw.Median(), raw.Min());
  std::printf("  the ledger's own import call, in one thread:                %6.0f ms (%.0f)\n", direct.Median(),
              direct.Min());
  std::printf("  POST /api/import-paybill:                                   %6.0f ms (%.0f)\n", http.Median(),
              http.Min());
  std::printf("  the same while \"/api/state\" is asked for every 50 ms:      %6.0f ms\n", polled.ms);
  std::string perRound;
  for (double r : ratios.ms) perRound += Format(perRound.empty() ? "%.2fx" : ", %.2fx", r);
  std::printf("  POST against raw, round by round: %s\n", perRound.c_str());
  // Uses the median of the per-round ratios, not the ratio of the medians. Ratios of 1.2, 1.2 and
  // 1.6 give 1.2, so one disturbed round does not decide the verdict.
  PrintTarget("import <= 1.3x raw", ratios.Median() <= 1.3, Format("median of the rounds %.2fx", ratios.Median()));
  const double statementMiB = static_cast<double>(statement.size()) / (1024 * 1024);
  std::printf("  server memory: idle before %.1f MiB (heap %.1f), peak during %.1f MiB, idle after %.1f MiB (heap %.1f)\n",
              MiB(alone.before.rssKiB), MiB(alone.before.anonKiB), MiB(alone.peak.peakKiB), MiB(alone.after.rssKiB),
              MiB(alone.after.anonKiB));
  // Measured above the idle size, so the server's base footprint is not charged to the import.
  // Idle at 20 MiB with a peak of 35 MiB is a growth of 15 MiB, which passes for a 4 MiB statement
  // because the limit is 16 MiB.
  double growth = MiB(alone.peak.peakKiB - alone.before.rssKiB);
  PrintTarget("peak memory <= 4x the statement", growth <= 4 * statementMiB,
              Format("peak %.1f MiB above idle, %.1fx the statement", growth, growth / statementMiB));
  // Growth is the fault; ending below the idle size before is not.
  PrintTarget("idle RSS after at most 2 MiB above before", MiB(alone.after.rssKiB - alone.before.rssKiB) <= 2,
              Format("%+.1f MiB resident, heap %+.1f MiB", MiB(alone.after.rssKiB - alone.before.rssKiB),
                     MiB(alone.after.anonKiB - alone.before.anonKiB)));
  std::printf("  with polling: peak %.1f MiB above idle\n", MiB(polled.peak.peakKiB - polled.before.rssKiB));
  // A short import can end before any poll is answered. There is then no median or maximum to
  // take, and the response target is left unjudged.
  if (polled.stateDuring.ms.empty()) {
    std::printf("  (no /api/state request finished during the import)\n");
  } else {
    std::printf("  GET /api/state during the import: %zu answered, median %.0f ms, slowest %.0f ms\n",
                polled.stateDuring.ms.size(), polled.stateDuring.Median(), polled.stateDuring.Max());
    PrintTarget("/api/state answered within 0.5 s while an import runs", polled.stateDuring.Max() <= 500,
                Format("slowest %.0f ms", polled.stateDuring.Max()));
  }
}

void RunPageBench(const std::string& dbPath, const fs::path& scratch, const TSpeedOptions& options) {
  fs::path appDir = scratch / "page_app";
  fs::create_directories(appDir / "ui");
  std::error_code ec;
  // With the error code overload a missing page returns false instead of throwing, and a filler
  // page of about 30 KB is written in its place. The temporary stream closes at the end of its
  // statement, so the size printed below is complete.
  if (!fs::copy_file(fs::path(options.uiDir) / "index.html", appDir / "ui/index.html", ec))
    std::ofstream(appDir / "ui/index.html") << "<!DOCTYPE html>" << std::string(30000, 'x');
  std::printf("\nGET /: %.1f KB page, %d clients for 3 s\n",
              static_cast<double>(fs::file_size(appDir / "ui/index.html")) / 1024, options.clients);
  std::fflush(stdout);
  TServerProcess server(dbPath, appDir.string());
  std::atomic<int> served{0};
  std::atomic<bool> running{true};
  std::vector<std::thread> clients;
  Clock::time_point start = Clock::now();
  for (int c = 0; c < options.clients; ++c)
    clients.emplace_back([&] {
      while (running) {
        HttpGet(server.Port(), "/");
        ++served;
      }
    });
  std::this_thread::sleep_for(std::chrono::seconds(3));
  // Clients finish the request they are in before they stop. The elapsed time is read after the
  // joins, so those last pages and the time they took are both counted.
  running = false;
  for (std::thread& t : clients) t.join();
  std::printf("  %.0f pages/s (%d in %.1f s, a new connection each)\n", served / (ElapsedMs(start) / 1000),
              served.load(), ElapsedMs(start) / 1000);
}

}  // namespace kodiva::bench
