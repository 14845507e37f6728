#include "ledger/zidi_db.h"

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>

#include "ledger/running_totals.h"
#include "ledger/schema.h"
#include "platform/memory.h"

namespace kodiva {

// Each write is its own transaction: it commits at once, so readers always see every
// committed change and the write-ahead log can be checkpointed; between writes no
// transaction stays open.

namespace {

TZidiQuery Open(sql::StatementCache& statements, std::string_view sqlText, const sql::Params& params) {
  sql::StatementCache::Lease statement = statements.Acquire(sqlText);
  statement->BindAll(params);
  bool hasRow = statement->Step();
  return TZidiQuery(std::move(statement), hasRow);
}

constexpr std::int64_t kMiB = 1024 * 1024;
constexpr std::int64_t kSmallestMemoryMap = 64 * kMiB;
}  // namespace

void TZidiWrite::Execute(std::string_view sqlText, const sql::Params& params) {
  sql::StatementCache::Lease statement = statements_.Acquire(sqlText);
  statement->BindAll(params, /*copyTexts=*/false);  // the statement is run and reset before params go
  statement->Run();
}

TZidiQuery TZidiWrite::Query(std::string_view sqlText, const sql::Params& params) {
  return Open(statements_, sqlText, params);
}

TZidiDB::TZidiDB(const std::string& databasePath) : databasePath_(databasePath) {
  std::filesystem::path folder = std::filesystem::absolute(databasePath).parent_path();
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) throw sql::Error("Cannot create the data folder " + folder.string() + ": " + ec.message());
  connection_ = std::make_unique<sql::Connection>(databasePath);
  statements_ = std::make_unique<sql::StatementCache>(*connection_);
  connection_->ExecIgnoringErrors(std::string(kConnectionSettingsSql));
  CreateSchema();
  EnsureProfile();
  SizeMemoryMap();
}

TZidiDB::~TZidiDB() {
  if (!connection_) return;
  statements_.reset();
  if (connection_->InTransaction()) connection_->ExecIgnoringErrors("COMMIT;");
  connection_->ExecIgnoringErrors(std::string(kClosingSql));
  connection_.reset();
}

void TZidiDB::CreateSchema() {
  WriteError error = WriteAll([](TZidiWrite& write) {
    for (std::string_view statement : kSchemaSql) write.Execute(statement);
    write.Execute(kTotalsTableSql);
    for (std::string_view statement : kTotalsTriggerSql) write.Execute(statement);
    // A ledger written before the totals were kept is counted once, in the same transaction
    // that starts keeping them.
    if (write.Query("SELECT COUNT(*) AS n FROM ledger_totals;").Int("n") == 0) write.Execute(kRecountTotalsSql);
  });
  if (error) throw sql::Error(*error);
}

void TZidiDB::RecomputeTotals() {
  WriteError error = Write(kRecountTotalsSql);
  if (error) throw sql::Error(*error);
}

void TZidiDB::SizeMemoryMap() {
  std::int64_t pages = NewQuery("PRAGMA page_count;").Row().Int(0);
  std::int64_t pageSize = NewQuery("PRAGMA page_size;").Row().Int(0);
  std::int64_t size = std::max(kSmallestMemoryMap, 2 * pages * pageSize);
  size = (size + 16 * kMiB - 1) / (16 * kMiB) * (16 * kMiB);
  connection_->ExecIgnoringErrors("PRAGMA mmap_size=" + std::to_string(size) + ";");
}

std::optional<TContentMark> TZidiDB::ContentMark() {
  if (writeDepth_ > 0 || connection_->InTransaction()) return std::nullopt;
  return TContentMark{NewQuery("PRAGMA data_version;").Row().Int(0), connection_->TotalChanges()};
}

TZidiQuery TZidiDB::NewQuery(std::string_view sqlText, const sql::Params& params) {
  try {
    return Open(*statements_, sqlText, params);
  } catch (const sql::Error&) {
    // A transaction left open by a failed statement is rolled back before the retry; one of
    // our own writes in progress is left to that write to finish or undo.
    if (writeDepth_ == 0 && connection_->InTransaction()) connection_->ExecIgnoringErrors("ROLLBACK;");
  }
  return Open(*statements_, sqlText, params);
}

WriteError TZidiDB::Write(std::string_view sqlText, const sql::Params& params) {
  return WriteAll([&](TZidiWrite& write) { write.Execute(sqlText, params); });
}

void TZidiDB::ReleaseCacheMemory() {
  // Mapping the file afresh drops the pages a large piece of work read through the map from
  // the process's resident memory; they are read in again only as requests touch them.
  connection_->ExecIgnoringErrors("PRAGMA mmap_size=0;");
  SizeMemoryMap();
  sqlite3_db_release_memory(connection_->Handle());
  ReturnFreeMemoryToSystem();
}

void TZidiDB::RunCached(std::string_view sqlText) { statements_->Acquire(sqlText)->Run(); }

bool TZidiDB::BeginSharedWrite() {
  if (writeDepth_ > 0 || connection_->InTransaction()) return false;
  try {
    RunCached("BEGIN IMMEDIATE;");
  } catch (const std::exception&) {
    return false;
  }
  ++writeDepth_;  // the writes in it nest as savepoints
  return true;
}

bool TZidiDB::SharedWriteOpen() const { return connection_->InTransaction(); }

void TZidiDB::CommitSharedWrite() {
  try {
    RunCached("COMMIT;");
  } catch (const std::exception&) {
    AbandonSharedWrite();
    throw;
  }
  --writeDepth_;
}

void TZidiDB::AbandonSharedWrite() {
  --writeDepth_;
  if (connection_->InTransaction()) connection_->ExecIgnoringErrors("ROLLBACK;");
}

WriteError TZidiDB::WriteAll(const std::function<void(TZidiWrite&)>& body) {
  const bool nested = writeDepth_ > 0 && connection_->InTransaction();
  if (nested && nestedWritesUnguarded_) {
    TZidiWrite write(*connection_, *statements_);
    body(write);
    return std::nullopt;
  }
  try {
    RunCached(nested ? "SAVEPOINT zidi_write;" : "BEGIN IMMEDIATE;");
  } catch (const std::exception& error) {
    return std::string(error.what());
  }
  ++writeDepth_;
  try {
    TZidiWrite write(*connection_, *statements_);
    body(write);
    RunCached(nested ? "RELEASE zidi_write;" : "COMMIT;");
    --writeDepth_;
    return std::nullopt;
  } catch (const std::exception& error) {
    --writeDepth_;
    std::string message = error.what();
    if (nested) {
      connection_->ExecIgnoringErrors("ROLLBACK TO zidi_write; RELEASE zidi_write;");
    } else if (connection_->InTransaction()) {
      connection_->ExecIgnoringErrors("ROLLBACK;");
    }
    return message;
  }
}

}  // namespace kodiva
