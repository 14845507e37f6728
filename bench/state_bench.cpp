// kodiva_bench: on a large property, in one run, what "/api/state" costs against the bare cost
// of its SQL (at two sizes of history), receipts from concurrent clients, a large statement
// import with its memory, and GET / — the writes beside raw SQLite doing the same per-row
// statements. See bench/README.md.

#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "api/ledger_routes.h"
#include "api/state_document.h"
#include "api/zidi_api_thread.h"
#include "bench_support.h"
#include "keep_alive_client.h"
#include "common/clock.h"
#include "large_property.h"
#include "ledger/running_totals.h"
#include "ledger/schema.h"
#include "ledger/zidi_db.h"
#include "platform/network.h"
#include "platform/sqlite.h"
#include "speed_bench.h"

namespace kodiva::bench {
namespace {

// Defaults describe a full run. ParseOptions() overwrites single fields, and Run() passes the
// nested speed options on to the other benches.
struct TOptions {
  TLargePropertySize size;
  std::string dbPath;  // empty: a temporary database, removed at the end
  std::string dumpPath;
  int warmup = 3;
  int iterations = 20;
  std::uint32_t seed = 20250301;
  int largeReceipts = 400000;  // the second database, for how the state document grows; 0 skips it
  std::string only;  // one part alone: state, receipts, import or page; empty runs them all
  TSpeedOptions speed;
};

// Leaves with status 2, which sets bad arguments apart from the status 1 that main returns for a
// failed run. Being noreturn, it can end the number parser below without a return value.
[[noreturn]] void Usage(const char* problem) {
  std::cerr << problem << "\n"
            << "usage: kodiva_bench [--db PATH] [--units N] [--receipts N] [--bills N] [--expenses N]\n"
               "                    [--unmatched N] [--outbox N] [--settlements N] [--seed N]\n"
               "                    [--iterations N] [--warmup N] [--dump FILE] [--large-receipts N]\n"
               "                    [--clients N] [--receipts-per-client N] [--import-rows N] [--import-rounds N]\n"
               "                    [--ui DIR] [--state-only 1] [--only state|receipts|import|page]\n"
               "  --db PATH    reuse the database at PATH, or generate it there when it does not exist\n"
               "  --dump FILE  write the state document (clock fixed) to FILE, to compare builds\n";
  std::exit(2);
}

// Arguments are read in pairs, which is why even --state-only takes a value. When an option is
// repeated the last one wins, and --state-only and --only set the same field, so the later of
// those two decides.
TOptions ParseOptions(int argc, char** argv) {
  TOptions options;
  for (int i = 1; i < argc; ++i) {
    std::string name = argv[i];
    if (i + 1 >= argc) Usage(("missing value after " + name).c_str());
    std::string value = argv[++i];
    auto number = [&]() {
      try {
        std::size_t used = 0;
        int n = std::stoi(value, &used);
        // Requires the whole text to be used, so "12abc" is refused although stoi would read 12
        // from it. Negative, non-numeric and out-of-range values all end in Usage() as well.
        if (used == value.size() && n >= 0) return n;
      } catch (const std::exception&) {
      }
      Usage(("not a count: " + name + " " + value).c_str());
    };
    if (name == "--db") options.dbPath = value;
    else if (name == "--dump") options.dumpPath = value;
    else if (name == "--units") options.size.units = number();
    else if (name == "--receipts") options.size.receipts = number();
    else if (name == "--bills") options.size.bills = number();
    else if (name == "--expenses") options.size.expenses = number();
    else if (name == "--unmatched") options.size.unmatched = number();
    else if (name == "--outbox") options.size.outbox = number();
    else if (name == "--settlements") options.size.settlements = number();
    else if (name == "--seed") options.seed = static_cast<std::uint32_t>(number());
    else if (name == "--iterations") options.iterations = std::max(1, number());
    else if (name == "--warmup") options.warmup = number();
    else if (name == "--large-receipts") options.largeReceipts = number();
    else if (name == "--clients") options.speed.clients = std::max(1, number());
    else if (name == "--receipts-per-client") options.speed.receiptsPerClient = std::max(1, number());
    else if (name == "--import-rows") options.speed.importRows = std::max(1, number());
    else if (name == "--import-rounds") options.speed.importRounds = std::max(1, number());
    else if (name == "--ui") options.speed.uiDir = value;
    else if (name == "--state-only") options.only = number() != 0 ? "state" : "";
    else if (name == "--only") {
      if (value != "state" && value != "receipts" && value != "import" && value != "page")
        Usage(("unknown part " + value).c_str());
      options.only = value;
    }
    else Usage(("unknown option " + name).c_str());
  }
  return options;
}

// What is timed, and what must happen untimed just before it.
struct TRun {
  std::function<void()> timed;
  // The empty default lets the measuring loop call it without a check.
  std::function<void()> before = [] {};
};

// The runs take turns, one of each per round, so that a burst of load from elsewhere on the
// machine falls on all of them alike instead of skewing one.
std::vector<TTimings> MeasureInTurns(const TOptions& options, const std::vector<TRun>& runs) {
  // Warm-up rounds include the untimed preparation, so caches and the ledger go through the same
  // sequence as in the measured rounds.
  for (int i = 0; i < options.warmup; ++i)
    for (const TRun& run : runs) {
      run.before();
      run.timed();
    }
  // Results keep the order of runs, and the caller picks them out by position.
  std::vector<TTimings> timings(runs.size());
  for (int i = 0; i < options.iterations; ++i) {
    for (std::size_t r = 0; r < runs.size(); ++r) {
      // Runs before the clock starts, so the preparation costs nothing in the figures.
      runs[r].before();
      Clock::time_point start = Clock::now();
      runs[r].timed();
      timings[r].ms.push_back(ElapsedMs(start));
    }
  }
  return timings;
}

// The state document's queries, in the order it runs them: the profile, the two summary
// queries (the running totals and the units), the seven lists and the newest receipt. The
// summary report reuses the profile and summary already read.
const char* const kProfileSql = "SELECT * FROM property_settings WHERE id = 1;";
// The baseline is only as good as its match with the ledger's own queries. A query changed there
// has to be changed here too, or the ratios compare different work.
const std::vector<std::string> kSummarySql = {
    std::string(kReadTotalsSql),
    "SELECT COUNT(*) AS ucnt, COALESCE(SUM(CASE WHEN occupied=1 THEN 1 ELSE 0 END),0) AS occ, "
    "COALESCE(SUM(CASE WHEN occupied=0 THEN 1 ELSE 0 END),0) AS vac, "
    "COALESCE(SUM(CASE WHEN balance_kes>0 THEN balance_kes ELSE 0 END),0) AS arr, "
    "COALESCE(SUM(deposit_held),0) AS dheld, "
    "COALESCE(SUM(CASE WHEN occupied=1 THEN monthly_rent ELSE 0 END),0) AS exp_rnt FROM units;"};
// Parallel to kListLabels, so an entry added or moved here needs the same change there, and
// kReceiptsList must still point at the receipts. The units list has no limit and grows with the
// property, while the others stop at a fixed number of rows.
const std::vector<std::string> kListSql = {
    "SELECT * FROM units ORDER BY unit_code ASC;",
    "SELECT b.*, u.unit_code, u.tenant_name FROM monthly_bills b JOIN units u ON u.id = b.unit_id "
    "ORDER BY b.id DESC LIMIT 40;",
    "SELECT r.*, u.unit_code FROM rent_receipts r JOIN units u ON u.id = r.unit_id ORDER BY r.id DESC LIMIT 50;",
    "SELECT * FROM mpesa_unmatched ORDER BY status DESC, id DESC LIMIT 40;",
    "SELECT * FROM sms_outbox ORDER BY id DESC LIMIT 40;",
    "SELECT * FROM zidi_expenses ORDER BY expense_date DESC, id DESC LIMIT 80;",
    "SELECT * FROM deposit_settlements ORDER BY settle_date DESC, id DESC LIMIT 80;"};
// The receipt number is the sole parameter, so it is bound at position 1.
const char* const kReceiptSql =
    "SELECT r.*, u.unit_code FROM rent_receipts r JOIN units u ON u.id = r.unit_id "
    "WHERE r.receipt_no = :rno LIMIT 1;";
constexpr std::size_t kReceiptsList = 2;
const std::vector<std::string> kListLabels = {"list: units (all)",    "list: bills",        "list: receipts",
                                              "list: unmatched",      "list: sms",          "list: expenses",
                                              "list: settlements"};

// The same queries straight through the SQLite C API on a connection of their own with the
// ledger's connection settings, each prepared once as the ledger keeps its statements: every
// row stepped, every column read, nothing built.
class TRawSql {
 public:
  explicit TRawSql(const std::string& path) : connection_(path) {
    connection_.ExecIgnoringErrors(std::string(kConnectionSettingsSql));
  }

  // One call stands for one state document. Starting step_ at 0 each time puts a query's time into
  // the same slot on every pass, as long as the order of the queries stays fixed.
  void RunAll() {
    step_ = 0;
    Run("profile", kProfileSql);
    for (const std::string& sqlText : kSummarySql) Run(SummaryLabel(sqlText), sqlText);
    // Filled by the receipts list, which is sorted newest first. It stays empty when there are no
    // receipts, and the last query is then skipped; being last, it shifts no other slot.
    std::string newest;
    for (std::size_t i = 0; i < kListSql.size(); ++i)
      Run(kListLabels[i], kListSql[i], i == kReceiptsList ? &newest : nullptr);
    if (!newest.empty()) Run("newest receipt", kReceiptSql, nullptr, &newest);
  }

  // Each query's own times, in the order they run.
  const std::vector<std::pair<std::string, TTimings>>& PerQuery() const { return perQuery_; }
  std::uint64_t Checksum() const { return checksum_; }

 private:
  using StatementHandle = std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)>;

  // Takes the table name after the last FROM, so a query ending in "FROM units;" is labelled
  // "summary: units". The 5 skips the keyword and its space, and the name ends at the next space
  // or semicolon.
  static std::string SummaryLabel(const std::string& sqlText) {
    std::size_t from = sqlText.rfind("FROM ") + 5;
    return "summary: " + sqlText.substr(from, sqlText.find_first_of(" ;", from) - from);
  }

  // firstText asks for the receipt number of the first row, and bound supplies a parameter; both
  // are null for most queries. The measured time includes finding the statement and resetting it.
  void Run(const std::string& label, const std::string& sqlText, std::string* firstText = nullptr,
           const std::string* bound = nullptr) {
    Clock::time_point start = Clock::now();
    RunQuery(sqlText, firstText, bound);
    // The first pass creates the slot and its label, and later passes add to it.
    if (perQuery_.size() <= step_) perQuery_.emplace_back(label, TTimings{});
    perQuery_[step_++].second.ms.push_back(ElapsedMs(start));
  }

  void RunQuery(const std::string& sqlText, std::string* firstText, const std::string* bound) {
    sqlite3_stmt* raw = Prepared(sqlText);
    // Resets the statement on every way out, including the exception below, so the cached
    // statement is ready for its next run.
    struct ResetAfterUse {
      sqlite3_stmt* statement;
      ~ResetAfterUse() {
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
      }
    } reset{raw};
    if (bound)
      sqlite3_bind_text(raw, 1, bound->data(), static_cast<int>(bound->size()), SQLITE_TRANSIENT);
    const int columns = sqlite3_column_count(raw);
    bool first = true;
    int rc;
    while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
      // Reading each column makes SQLite deliver the values, which a loop of bare steps would not.
      // Adding them to the checksum gives the reads a visible use.
      for (int c = 0; c < columns; ++c) {
        switch (sqlite3_column_type(raw, c)) {
          case SQLITE_INTEGER: checksum_ += static_cast<std::uint64_t>(sqlite3_column_int64(raw, c)); break;
          case SQLITE_FLOAT: checksum_ += static_cast<std::uint64_t>(sqlite3_column_double(raw, c)); break;
          case SQLITE_TEXT: {
            // The text is fetched before its length, so the byte count refers to the UTF-8 form
            // just returned. A value "ABC" adds 3 for its length and 65 for its first byte; an
            // empty text adds nothing.
            const unsigned char* text = sqlite3_column_text(raw, c);
            int bytes = sqlite3_column_bytes(raw, c);
            checksum_ += static_cast<std::uint64_t>(bytes) + (bytes ? text[0] : 0);
            // Looked up by column name because r.* leaves the position to the table's definition.
            if (first && firstText && std::string_view(sqlite3_column_name(raw, c)) == "receipt_no")
              firstText->assign(reinterpret_cast<const char*>(text), static_cast<std::size_t>(bytes));
            break;
          }
          default: break;
        }
      }
      first = false;
    }
    if (rc != SQLITE_DONE) throw sql::Error(sqlite3_errmsg(connection_.Handle()));
  }

  // Keyed by the SQL text itself, so equal queries share one statement. The map owns it, and the
  // returned pointer stays valid as long as this object does.
  sqlite3_stmt* Prepared(const std::string& sqlText) {
    auto found = prepared_.find(sqlText);
    if (found != prepared_.end()) return found->second.get();
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(connection_.Handle(), sqlText.c_str(), static_cast<int>(sqlText.size()), &raw,
                           nullptr) != SQLITE_OK)
      throw sql::Error(sqlite3_errmsg(connection_.Handle()));
    return prepared_.emplace(sqlText, StatementHandle(raw, &sqlite3_finalize)).first->second.get();
  }

  sql::Connection connection_;
  std::map<std::string, StatementHandle> prepared_;  // finalized before the connection closes
  std::uint64_t checksum_ = 0;
  std::vector<std::pair<std::string, TTimings>> perQuery_;
  std::size_t step_ = 0;
};

// The ratios are the time divided by the baseline's, so 1.00x equals the bare SQL and larger is
// slower. Without a baseline those two columns stay blank.
void PrintRow(const char* label, const TTimings& t, const TTimings* baseline) {
  std::printf("  %-38s %10.2f %10.2f", label, t.Median(), t.Min());
  if (baseline)
    std::printf(" %9.2fx %9.2fx", t.Median() / baseline->Median(), t.Min() / baseline->Min());
  std::printf("\n");
}

void Generate(const std::string& dbPath, const TLargePropertySize& size, std::uint32_t seed) {
  std::printf("Generating %d units, %d receipts, %d bills, %d expenses, %d unmatched, %d outbox, %d settlements...\n",
              size.units, size.receipts, size.bills, size.expenses, size.unmatched, size.outbox, size.settlements);
  std::fflush(stdout);
  // Made absolute first because a bare file name has an empty parent path, for which there is no
  // directory to create.
  fs::create_directories(fs::absolute(dbPath).parent_path());
  Clock::time_point start = Clock::now();
  GenerateLargeProperty(dbPath, size, seed);
  std::printf("  generated in %.1f s\n", ElapsedMs(start) / 1000);
}

// One list of times for each run that MeasureState() measures, in the same order.
struct TStateFigures {
  TTimings served, servedAfterWrite, built, sqlOnly;
};

// "/api/state" over HTTP, built directly, and its SQL alone, on the database at dbPath.
TStateFigures MeasureState(const std::string& dbPath, const TOptions& options, const fs::path& scratch,
                           const std::string& dumpPath) {
  // The documents print the date and time; one fixed instant keeps every build's output equal.
  ScopedClock clock(1740823200);  // 2025-03-01 10:00 UTC

  // The server below and the direct builds share this one ledger object, whereas the raw SQL uses
  // a connection of its own. It is declared before the server, so it outlives it.
  TZidiDB db(dbPath);
  TPortfolioSummary summary = db.GetSummary();
  std::printf("Database %s: %.1f MB; %d units, %d receipts\n", dbPath.c_str(),
              static_cast<double>(fs::file_size(dbPath)) / (1024 * 1024), summary.totalUnits, summary.receiptCount);

  fs::path appDir = scratch / "state_app";
  fs::create_directories(appDir);
  TZidiApiThread api(MakeLedgerRoutes(db, appDir.string()), appDir.string(), 0);
  api.Start();
  // Waits up to 500 times 10 ms, about 5 seconds, until the server has a port and accepts
  // connections. The check is repeated afterwards because the loop also ends when the time runs
  // out.
  for (int i = 0; i < 500 && (api.Port() == 0 || !CanConnect(api.Port())); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (api.Port() == 0 || !CanConnect(api.Port())) throw std::runtime_error("the API server did not start");
  const std::uint16_t port = api.Port();

  std::string direct = BuildStateJson(db);
  std::string overHttp = HttpGet(port, "/api/state");
  // Timings are comparable just when both ways yield the same bytes, so a difference stops the run
  // before anything is measured.
  if (overHttp != direct) throw std::runtime_error("the HTTP document differs from BuildStateJson's");
  if (!dumpPath.empty()) std::ofstream(dumpPath, std::ios::binary) << direct;
  std::printf("State document: %.1f KB\n", static_cast<double>(direct.size()) / 1024);

  TRawSql raw(dbPath);
  TKeepAliveClient browser(port);
  if (browser.Get("/api/state") != direct) throw std::runtime_error("the kept-alive reply differs from BuildStateJson's");
  // Adding up the reply sizes uses each result, and the total is printed at the end.
  std::size_t sink = 0;
  std::printf("Timing %d iterations after %d warm-up runs...\n\n", options.iterations, options.warmup);
  std::fflush(stdout);
  // A write that leaves every shown value as it was, so the document is the same but must be
  // built again: what the interface waits for after each of its own changes.
  auto touchLedger = [&] {
    // Picks the lowest unit id and sets its code to itself, which still counts as a write. If the
    // write failed, the request after it would be timed against an unchanged ledger, so the error
    // is raised.
    if (auto error = db.Write("UPDATE units SET unit_code = unit_code WHERE id = (SELECT MIN(id) FROM units);"))
      throw std::runtime_error(*error);
  };
  // The order matters. The write comes just before the second request, which takes on the cost of
  // rebuilding, and nothing later in the round writes. The first request of the next round
  // therefore meets an unchanged ledger again. Moving the write elsewhere would blur the two
  // figures.
  std::vector<TTimings> timings =
      MeasureInTurns(options, {{[&] { sink += browser.Get("/api/state").size(); }},
                               {[&] { sink += browser.Get("/api/state").size(); }, touchLedger},
                               {[&] { sink += BuildStateJson(db).size(); }},
                               {[&] { raw.RunAll(); }}});
  // The server is stopped and waited for before the results are printed.
  api.StopServer();
  api.WaitFor();
  TStateFigures figures{timings[0], timings[1], timings[2], timings[3]};

  std::printf("  %-38s %10s %10s %10s %10s\n", "", "median ms", "min ms", "x SQL med", "x SQL min");
  PrintRow("(a) GET /api/state, kept-alive loopback", figures.served, &figures.sqlOnly);
  PrintRow("(a') the same just after a write", figures.servedAfterWrite, &figures.sqlOnly);
  PrintRow("(b) BuildStateJson called directly", figures.built, &figures.sqlOnly);
  PrintRow("(c) the same SQL alone (9 queries)", figures.sqlOnly, nullptr);
  for (const auto& [label, served] : {std::pair{"unchanged ledger", &figures.served},
                                      std::pair{"just after a write", &figures.servedAfterWrite}}) {
    // A median of 5.2 ms against 5.0 ms of SQL gives 1.04 and meets the target; 6.0 ms gives 1.20
    // and misses it. The minimum is shown for comparison but does not decide.
    double ratio = served->Median() / figures.sqlOnly.Median();
    std::printf("\n  target: \"/api/state\" costs at most 1.1x its own SQL, %s -> %s (HTTP median %.2fx, min %.2fx)",
                label, ratio <= 1.1 ? "MET" : "NOT MET", ratio, served->Min() / figures.sqlOnly.Min());
  }
  std::printf("\n");
  std::printf("\n  The SQL alone, query by query (median / min ms, warm-up runs included):\n");
  for (const auto& [label, t] : raw.PerQuery()) std::printf("    %-56s %8.2f %8.2f\n", label.c_str(), t.Median(), t.Min());
  std::printf("  (checksums %llu %zu)\n", static_cast<unsigned long long>(raw.Checksum()), sink);
  return figures;
}

int Run(const TOptions& options) {
  TScratchDir scratch;
  std::string dbPath = options.dbPath.empty() ? (scratch.Path() / "data" / "kodiva.sqlite3").string() : options.dbPath;
  // A path given by the user is generated just when the file is missing, so an existing database
  // is kept and the size options do not alter it.
  if (options.dbPath.empty() || !fs::exists(dbPath)) Generate(dbPath, options.size, options.seed);
  else std::printf("Reusing %s\n", dbPath.c_str());

  auto wanted = [&](const char* part) { return options.only.empty() || options.only == part; };
  // Stays empty when another part was chosen alone. The early return below then leaves before the
  // growth comparison would need it.
  TStateFigures base;
  if (wanted("state")) {
    std::printf("\n\"/api/state\" at %d receipts\n", options.size.receipts);
    base = MeasureState(dbPath, options, scratch.Path(), options.dumpPath);
  }
  if (wanted("receipts")) RunReceiptsBench(dbPath, scratch.Path(), options.speed);
  if (wanted("import")) RunImportBench(dbPath, scratch.Path(), options.speed);
  if (wanted("page")) RunPageBench(dbPath, scratch.Path(), options.speed);
  if (!options.only.empty()) return 0;

  if (options.largeReceipts > 0) {
    TLargePropertySize large = options.size;
    // Nothing but the number of receipts changes, and the seed is the same, so the comparison is
    // about the length of the history.
    large.receipts = options.largeReceipts;
    std::string largePath = (scratch.Path() / "large" / "kodiva.sqlite3").string();
    std::printf("\n\"/api/state\" at %d receipts\n", large.receipts);
    Generate(largePath, large, options.seed);
    // An empty dump path keeps this second document from overwriting the first one's dump.
    TStateFigures grown = MeasureState(largePath, options, scratch.Path(), "");
    // Built afresh each time: a document sent again unchanged says nothing about history.
    double growth = grown.servedAfterWrite.Median() / base.servedAfterWrite.Median();
    std::printf("\n  target: at %d receipts at most 1.2x its time at %d -> %s (%.2fx median, %.2fx min)\n",
                large.receipts, options.size.receipts, growth <= 1.2 ? "MET" : "NOT MET", growth,
                grown.servedAfterWrite.Min() / base.servedAfterWrite.Min());
  }
  return 0;
}

}  // namespace
}  // namespace kodiva::bench

// Exceptions from any part end here with a message and status 1. Missed targets are not
// exceptions, so a run that completes returns 0 whatever its verdicts.
int main(int argc, char** argv) {
  try {
    return kodiva::bench::Run(kodiva::bench::ParseOptions(argc, argv));
  } catch (const std::exception& error) {
    std::cerr << "kodiva_bench: " << error.what() << "\n";
    return 1;
  }
}
