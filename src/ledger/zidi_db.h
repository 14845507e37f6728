#pragma once
// TZidiDB: the ledger database. It owns the one SQLite connection, creates the schema,
// seeds the property profile, and offers the two access patterns every ledger operation
// uses: a read query, and a write that commits on success and rolls back on failure.
//
// Not safe for concurrent use: the API serialises every ledger request.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "ledger/ledger_types.h"
#include "platform/sqlite.h"

namespace kodiva {

// A read query positioned on its first row.
// Its statement goes back to the database's statement cache when the query ends.
class TZidiQuery {
 public:
  TZidiQuery(sql::StatementCache::Lease statement, bool hasRow) : statement_(std::move(statement)), hasRow_(hasRow) {}
  bool Eof() const { return !hasRow_; }
  void Next() { hasRow_ = statement_->Step(); }
  std::string Text(std::string_view column) const { return statement_->Text(column); }
  std::int64_t Int(std::string_view column) const { return statement_->Int(column); }
  double Real(std::string_view column) const { return statement_->Real(column); }
  bool IsNull(std::string_view column) const { return statement_->IsNull(column); }
  int ColumnIndex(std::string_view column) const { return statement_->ColumnIndex(column); }
  const sql::Statement& Row() const { return *statement_; }

 private:
  sql::StatementCache::Lease statement_;
  bool hasRow_;
};

// The statements of one write, run inside its transaction.
class TZidiWrite {
 public:
  TZidiWrite(sql::Connection& connection, sql::StatementCache& statements)
      : connection_(connection), statements_(statements) {}
  void Execute(std::string_view sqlText, const sql::Params& params = {});
  TZidiQuery Query(std::string_view sqlText, const sql::Params& params = {});
  std::int64_t LastInsertRowId() const { return connection_.LastInsertRowId(); }

 private:
  sql::Connection& connection_;
  sql::StatementCache& statements_;
};

// How far a statement import has come.
struct TImportProgress {
  std::int64_t linesDone = 0;
  std::int64_t bytesDone = 0;
  std::int64_t bytesTotal = 0;
};

// How a statement import is cut into transactions: up to rowsPerTransaction payment rows in
// each; betweenTransactions, when set, runs after each one but the last, outside any
// transaction, and may let other requests use the database meanwhile.
struct TImportPacing {
  static constexpr std::int32_t kDefaultRows = 500;
  std::int32_t rowsPerTransaction = kDefaultRows;
  std::function<void(const TImportProgress&)> betweenTransactions;
};

// The outcome of a write: empty when it committed, else the database's message.
using WriteError = std::optional<std::string>;

struct TContentMark {
  std::int64_t othersCommits = 0;  // moves when another connection commits
  std::int64_t ownChanges = 0;     // moves with every row this connection writes
  bool operator==(const TContentMark&) const = default;
};

class TZidiDB {
 public:
  explicit TZidiDB(const std::string& databasePath);
  ~TZidiDB();
  TZidiDB(const TZidiDB&) = delete;
  TZidiDB& operator=(const TZidiDB&) = delete;

  const std::string& DatabasePath() const { return databasePath_; }
  // Changes whenever the ledger's content changes, through this object or any other
  // connection; none while a transaction is open, as its changes are not settled yet.
  std::optional<TContentMark> ContentMark();

  // Read pattern. A failed open is retried once before the error propagates.
  TZidiQuery NewQuery(std::string_view sqlText, const sql::Params& params = {});

  // Write pattern, one statement.
  WriteError Write(std::string_view sqlText, const sql::Params& params = {});
  // Several writes in one transaction that one commit keeps: the receipts of concurrent
  // requests share the cost of committing. Each write in it still has a savepoint of its
  // own, so a refused write undoes only itself. Begin is false when a transaction is open
  // already or cannot begin; StillOpen is false once a failure ended the transaction, undoing
  // every write in it. Commit throws when the writes could not be kept (they are undone);
  // Commit and Abandon end the shared write either way.
  bool BeginSharedWrite();
  bool SharedWriteOpen() const;
  void CommitSharedWrite();
  void AbandonSharedWrite();

  // Write pattern, several statements in one transaction: all of them or none. Called inside
  // another write, it is a savepoint of that write's transaction: undone alone on failure,
  // committed with the outer write.
  WriteError WriteAll(const std::function<void(TZidiWrite&)>& body);

  void CreateSchema();
  void EnsureProfile();
  // Counts the summary's running totals afresh from the rows, for a change that replaced
  // tables wholesale (a restore). A database error propagates.
  void RecomputeTotals();

  // Property profile (profile.cpp).
  // Read once and kept until the profile is saved.
  TPropertySettings LoadSettings();
  // Drops the kept profile, for a change made to the table behind the operations' back.
  void ForgetProfile() { profile_.reset(); }
  bool SaveSettings(const TPropertySettings& settings, std::string& errorMessage);
  static void ApplyPreset(const std::string& propertyType, TPropertySettings& settings);

  // Every operation below validates first and refuses with a sentence for the user, writing
  // nothing; then it writes all its rows in one transaction. errorMessage is empty on success.

  // Units and tenancies (units.cpp).
  bool SaveUnit(const std::string& unitCode, const std::string& category, double monthlyRent, double garbageFee,
                double openingMeterReading, const std::string& tenantName, const std::string& tenantPhone,
                double depositHeld, double openingBalance, std::string& errorMessage);
  bool VacateUnit(std::int32_t unitId, std::string& errorMessage);

  // Water-meter billing (billing.cpp).
  bool BillUnit(std::int32_t unitId, const std::string& billingMonth, double currentReading, double& billTotal,
                std::string& errorMessage);
  bool BillAllFixed(const std::string& billingMonth, std::int32_t& billedCount, std::string& errorMessage);

  // Rent receipts (receipts.cpp).
  std::string NextReceiptNo();
  bool RecordPayment(std::int32_t unitId, const std::string& paymentMode, const std::string& mpesaCode,
                     double rentPart, double utilityPart, double depositPart, const std::string& notes,
                     TRentReceiptRecord& receipt, std::string& errorMessage);
  bool GetReceipt(const std::string& receiptNo, TRentReceiptRecord& receipt);
  // One amount divided as Paybill money is (rent first, up to one month's rent; the rest
  // water and service charges) and recorded with RecordPayment (paybill_import.cpp).
  bool RecordSplitPayment(std::int32_t unitId, const std::string& paymentMode, const std::string& code, double amount,
                          const std::string& notes, TRentReceiptRecord& receipt, std::string& errorMessage);

  // M-Pesa Paybill statements (paybill_import.cpp). A database error while parking a row propagates.
  // The counts and rows come out the same however the import is paced.
  bool ImportPaybillCsv(const std::string& filePath, std::int32_t& matchedCount, std::int32_t& unmatchedCount,
                        std::int32_t& duplicateCount, std::string& errorMessage, const TImportPacing& pacing = {});
  // The same, telling also which format the file was and the transactions left out.
  bool ImportPaybillCsv(const std::string& filePath, std::int32_t& matchedCount, std::int32_t& unmatchedCount,
                        std::int32_t& duplicateCount, std::string& errorMessage, TPaybillImportNotes& notes,
                        const TImportPacing& pacing = {});
  // The same for a statement's text already in memory, read as it is imported.
  bool ImportPaybillStatement(std::string_view text, std::int32_t& matchedCount, std::int32_t& unmatchedCount,
                              std::int32_t& duplicateCount, std::string& errorMessage, TPaybillImportNotes& notes,
                              const TImportPacing& pacing = {});
  bool AssignUnmatched(std::int32_t unmatchedId, std::int32_t unitId, TRentReceiptRecord& receipt,
                       std::string& errorMessage);
  // False only when the file cannot be written.
  static bool WritePaybillTemplate(const std::string& filePath);

  // Expenses, deposit settlements and the SMS outbox (expenses_deposits.cpp, outbox.cpp).
  bool AddExpense(const std::string& expenseDate, const std::string& category, const std::string& houseCode,
                  const std::string& payee, double amount, const std::string& paymentMode, const std::string& notes,
                  std::int32_t& expenseId, std::string& errorMessage);
  bool SettleDeposit(const std::string& settleDate, std::int32_t unitId, const std::string& houseCode,
                     const std::string& tenantName, double depositHeld, double arrearsDeducted, double repairDeducted,
                     bool depositGiven, bool arrearsGiven, const std::string& notes, bool markVacant,
                     double& netRefund, std::int32_t& settlementId, std::string& errorMessage);
  // Marks every queued message sent and returns how many; a database error propagates.
  std::int32_t DispatchOutbox();
  // The queued messages, oldest first, for sending one by one.
  std::vector<TOutboxMessage> QueuedOutbox();
  // Marks one message sent if it is still queued; false when it was not (released meanwhile).
  bool MarkOutboxSent(std::int64_t id);

  // Portfolio summary (summary.cpp). Reads only; a database error propagates.
  TPortfolioSummary GetSummary();

 private:
  // A unit as a payment to it needs it, read once.
  struct TPayingUnit {
    std::int32_t id = 0;
    std::string unitCode, tenantName, phone;
    double balance = 0, depositHeld = 0, monthlyRent = 0;
  };
  static TPayingUnit PayingUnitOf(const TZidiQuery& row);
  std::optional<TPayingUnit> ReadPayingUnit(std::int32_t unitId);
  // Clamps negative parts to zero and refuses a payment whose parts are not amounts or add up to nothing.
  static bool CheckPaymentParts(double& rentPart, double& utilityPart, double& depositPart, double& total,
                                std::string& errorMessage);
  // The receipt's own writes, for a payment whose parts are checked, whose code (upper case,
  // trimmed) no earlier receipt has, and whose unit has just been read.
  bool WritePayment(const TPayingUnit& unit, const std::string& paymentMode, const std::string& code,
                    double rentPart, double utilityPart, double depositPart, double total, const std::string& notes,
                    TRentReceiptRecord& receipt, std::string& errorMessage);

  // The kept profile itself, for operations that only read it.
  const TPropertySettings& Profile();

  // While one is alive, the writes nested in the open write run in its transaction without a
  // savepoint of their own, and a failure in one undoes the whole open write. A batch of
  // rows written this way saves a savepoint per row; the import writes such a batch again
  // row by row, each undone alone, when it fails.
  class TUnguardedNestedWrites {
   public:
    explicit TUnguardedNestedWrites(TZidiDB& db) : db_(db), was_(std::exchange(db.nestedWritesUnguarded_, true)) {}
    ~TUnguardedNestedWrites() { db_.nestedWritesUnguarded_ = was_; }
    TUnguardedNestedWrites(const TUnguardedNestedWrites&) = delete;
    TUnguardedNestedWrites& operator=(const TUnguardedNestedWrites&) = delete;

   private:
    TZidiDB& db_;
    bool was_;
  };

  void RunCached(std::string_view sqlText);
  // Gives the memory a large piece of work used back to the system, and sizes the memory map
  // to the database it left.
  void ReleaseCacheMemory();
  // The memory map covers the whole database with room to grow, so reads never fall back
  // to copying pages through the page cache as the ledger grows.
  void SizeMemoryMap();

  std::string databasePath_;
  std::unique_ptr<sql::Connection> connection_;
  std::unique_ptr<sql::StatementCache> statements_;  // finalized before the connection closes
  std::optional<TPropertySettings> profile_;
  int writeDepth_ = 0;  // writes open on the stack: 0 outside a transaction of ours
  bool nestedWritesUnguarded_ = false;
};

}  // namespace kodiva
