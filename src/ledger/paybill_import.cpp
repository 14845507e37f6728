#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>

#include "common/text.h"
#include "ledger/amount_limits.h"
#include "ledger/codes.h"
#include "ledger/messages.h"
#include "ledger/money.h"
#include "ledger/mpesa_org_statement.h"
#include "ledger/paybill_csv.h"
#include "ledger/statement_reader.h"
#include "ledger/zidi_db.h"

namespace kodiva {

namespace {

// The unit of the one tenant whose phone fits a masked phone; 0 when none or several fit.
std::int64_t UnitOfMaskedPhone(TZidiDB& db, const std::string& mask) {
  std::int64_t found = 0;
  int fits = 0;
  for (TZidiQuery q = db.NewQuery("SELECT id, tenant_phone FROM units WHERE tenant_phone <> '';"); !q.Eof();
       q.Next()) {
    if (!MaskedPhoneFits(mask, q.Text("tenant_phone"))) continue;
    if (++fits > 1) return 0;
    found = q.Int("id");
  }
  return found;
}

// The page cache, in KiB, a statement import writes through. A transaction of rows changes a
// few hundred pages; the connection's larger cache would fill up with pages the import read
// once, and the import's memory with it.
constexpr int kImportPageCacheKiB = 2000;

// Gives the connection a page cache of the given size for as long as it lives, then the old size back.
class TPageCacheSize {
 public:
  TPageCacheSize(sql::Connection& connection, std::int64_t oldSize, int kib)
      : connection_(connection), oldSize_(oldSize) {
    connection_.ExecIgnoringErrors("PRAGMA cache_size=-" + std::to_string(kib) + ";");
  }
  ~TPageCacheSize() { connection_.ExecIgnoringErrors("PRAGMA cache_size=" + std::to_string(oldSize_) + ";"); }
  TPageCacheSize(const TPageCacheSize&) = delete;
  TPageCacheSize& operator=(const TPageCacheSize&) = delete;

 private:
  sql::Connection& connection_;
  std::int64_t oldSize_;
};

std::string ReadWholeFile(const std::string& filePath) {
  std::ifstream in(filePath, std::ios::binary | std::ios::ate);
  std::string text(static_cast<std::size_t>(std::max<std::streamoff>(in.tellg(), 0)), '\0');
  in.seekg(0);
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(in.gcount()));
  return text;
}

}  // namespace

bool TZidiDB::ImportPaybillCsv(const std::string& filePath, std::int32_t& matchedCount,
                               std::int32_t& unmatchedCount, std::int32_t& duplicateCount,
                               std::string& errorMessage, const TImportPacing& pacing) {
  TPaybillImportNotes ignored;
  return ImportPaybillCsv(filePath, matchedCount, unmatchedCount, duplicateCount, errorMessage, ignored, pacing);
}

bool TZidiDB::ImportPaybillCsv(const std::string& filePath, std::int32_t& matchedCount,
                               std::int32_t& unmatchedCount, std::int32_t& duplicateCount,
                               std::string& errorMessage, TPaybillImportNotes& notes, const TImportPacing& pacing) {
  notes = TPaybillImportNotes{};
  matchedCount = unmatchedCount = duplicateCount = 0;
  errorMessage.clear();
  std::error_code ec;
  if (filePath.empty() || !std::filesystem::is_regular_file(filePath, ec)) {
    errorMessage = msg::CsvFileNotFound(filePath);
    return false;
  }
  return ImportPaybillStatement(ReadWholeFile(filePath), matchedCount, unmatchedCount, duplicateCount, errorMessage,
                                notes, pacing);
}

bool TZidiDB::ImportPaybillStatement(std::string_view text, std::int32_t& matchedCount,
                                     std::int32_t& unmatchedCount, std::int32_t& duplicateCount,
                                     std::string& errorMessage, TPaybillImportNotes& notes,
                                     const TImportPacing& pacing) {
  notes = TPaybillImportNotes{};
  matchedCount = unmatchedCount = duplicateCount = 0;
  errorMessage.clear();
  TStatementReader statement(text);
  if (!statement.Recognised()) {
    errorMessage = msg::kStatementNotRecognised;
    return false;
  }
  notes.organisationStatement = statement.OrganisationStatement();
  TPageCacheSize pageCache(*connection_, NewQuery("PRAGMA cache_size;").Row().Int(0), kImportPageCacheKiB);

  // Returns the database's message when the row could not be parked.
  auto importRow = [&](const TStatementRow& row) -> WriteError {
    bool seen = !NewQuery(
                     "SELECT 1 FROM rent_receipts WHERE mpesa_code = :c UNION ALL "
                     "SELECT 1 FROM mpesa_unmatched WHERE mpesa_code = :c;",
                     {{"c", row.code}})
                     .Eof();
    if (seen) {
      ++duplicateCount;
      return std::nullopt;
    }

    std::optional<TPayingUnit> unit;
    {
      TZidiQuery match = NewQuery(
          "SELECT * FROM units WHERE unit_code = :uc OR (tenant_phone <> '' AND tenant_phone = :ph) "
          "ORDER BY CASE WHEN unit_code = :uc THEN 0 ELSE 1 END LIMIT 1;",
          {{"uc", NormalizeUnitCode(row.account)}, {"ph", row.phone}});
      if (!match.Eof()) unit = PayingUnitOf(match);
    }
    if (!unit && IsMaskedPhone(row.phone)) {
      if (std::int64_t unitId = UnitOfMaskedPhone(*this, row.phone); unitId > 0)
        unit = ReadPayingUnit(static_cast<std::int32_t>(unitId));
    }

    if (!unit) {
      WriteError error = Write(
          "INSERT INTO mpesa_unmatched (mpesa_code, sender_phone, sender_name, account_hint, amount_kes, tx_time, "
          "status) VALUES (:c, :ph, :nm, :acc, :amt, :tm, 'OPEN');",
          {{"c", row.code},
           {"ph", row.phone},
           {"nm", row.name},
           {"acc", row.account},
           {"amt", row.amount},
           {"tm", row.time}});
      if (error) return error;
      ++unmatchedCount;
      return std::nullopt;
    }

    // The code (upper case and trimmed by the reader) was checked above against earlier receipts
    // and parked rows, and the unit has just been read: the receipt is written without reading either again.
    TPaybillSplit split = SplitPaybillAmount(row.amount, unit->monthlyRent);
    double rentPart = split.rentPart, utilityPart = split.utilityPart, depositPart = 0, total = 0;
    TRentReceiptRecord receipt;
    std::string refused;
    if (CheckPaymentParts(rentPart, utilityPart, depositPart, total, refused) &&
        WritePayment(*unit, msg::kPaybillPaymentMode, row.code, rentPart, utilityPart, depositPart, total,
                     msg::MatchedFromPaybillNote(row.account), receipt, refused))
      ++matchedCount;
    return std::nullopt;
  };

  // The rows are written in transactions of a bounded number of rows: a refused or failed row
  // is undone alone and the counts come out as if every row had committed on its own. Between
  // two transactions the ledger is free for other requests. The next row is read ahead, so
  // progress is told only while rows remain.
  const std::int32_t rowsPerTransaction = std::max<std::int32_t>(1, pacing.rowsPerTransaction);
  WriteError parkError;
  TStatementRow row;
  bool rowRead = statement.Next(row);
  while (rowRead && !parkError) {
    TImportProgress progress{0, 0, statement.TotalBytes()};
    auto writeRows = [&](TZidiWrite&) {
      for (std::int32_t n = 0; n < rowsPerTransaction && rowRead; ++n) {
        // The rows before one that cannot be parked stay imported: this transaction ends
        // with them, and the failure is raised after it has committed.
        progress.linesDone = row.line;
        progress.bytesDone = statement.BytesRead();
        parkError = importRow(row);
        if (parkError) return;
        rowRead = statement.Next(row);
      }
    };
    // First without a savepoint per row. Should any row fail, the whole transaction is undone
    // and written again with each row's writes a savepoint of their own, so that row alone is undone.
    const TStatementReader::TMark mark = statement.Mark();
    const TStatementRow firstRow = row;
    const std::int32_t matchedBefore = matchedCount, unmatchedBefore = unmatchedCount, duplicateBefore = duplicateCount;
    WriteError error = WriteAll([&](TZidiWrite& write) {
      TUnguardedNestedWrites unguarded(*this);
      writeRows(write);
    });
    if (error) {
      statement.ReturnTo(mark);
      row = firstRow;
      rowRead = true;
      matchedCount = matchedBefore;
      unmatchedCount = unmatchedBefore;
      duplicateCount = duplicateBefore;
      error = WriteAll(writeRows);
    }
    if (error) throw sql::Error(*error);
    if (pacing.betweenTransactions && rowRead && !parkError) pacing.betweenTransactions(progress);
  }
  notes.skipped = std::move(statement.Skipped());
  if (parkError) throw sql::Error(*parkError);
  ReleaseCacheMemory();
  return true;
}

bool TZidiDB::RecordSplitPayment(std::int32_t unitId, const std::string& paymentMode, const std::string& code,
                                 double amount, const std::string& notes, TRentReceiptRecord& receipt,
                                 std::string& errorMessage) {
  double monthlyRent = 0;
  {
    TZidiQuery unit = NewQuery("SELECT monthly_rent FROM units WHERE id = :id;", {{"id", std::int64_t{unitId}}});
    if (!unit.Eof()) monthlyRent = unit.Real("monthly_rent");
  }
  TPaybillSplit split = SplitPaybillAmount(amount, monthlyRent);
  return RecordPayment(unitId, paymentMode, code, split.rentPart, split.utilityPart, 0, notes, receipt, errorMessage);
}

bool TZidiDB::AssignUnmatched(std::int32_t unmatchedId, std::int32_t unitId, TRentReceiptRecord& receipt,
                              std::string& errorMessage) {
  receipt = TRentReceiptRecord{};
  errorMessage.clear();
  std::string code, accountHint;
  double amount = 0;
  {
    TZidiQuery row = NewQuery("SELECT * FROM mpesa_unmatched WHERE id = :id AND status = 'OPEN';",
                              {{"id", std::int64_t{unmatchedId}}});
    if (row.Eof()) {
      errorMessage = msg::kUnmatchedRowRequired;
      return false;
    }
    code = row.Text("mpesa_code");
    accountHint = row.Text("account_hint");
    amount = row.Real("amount_kes");
  }
  if (!RecordSplitPayment(unitId, msg::kPaybillPaymentMode, code, amount, msg::AssignedPaybillNote(accountHint),
                          receipt, errorMessage))
    return false;
  // The payment was really received, so its receipt stands even when the row cannot be
  // marked; the landlord is told so in plain words rather than with an empty message.
  WriteError error = Write("UPDATE mpesa_unmatched SET status = 'MATCHED', matched_receipt_no = :rno WHERE id = :id;",
                           {{"rno", receipt.receipt_no}, {"id", std::int64_t{unmatchedId}}});
  if (error) {
    errorMessage = msg::PaybillRowNotMarked(receipt.receipt_no, *error);
    return false;
  }
  return true;
}

bool TZidiDB::WritePaybillTemplate(const std::string& filePath) {
  std::error_code ec;
  std::filesystem::path parent = std::filesystem::absolute(filePath, ec).parent_path();
  if (!parent.empty()) std::filesystem::create_directories(parent, ec);
  std::ofstream out(filePath, std::ios::binary | std::ios::trunc);
  out << msg::kPaybillTemplateHeader << "\r\n";
  out.close();
  return !out.fail();  // a file that could not be written is not reported as written
}

}  // namespace kodiva
