#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>

#include "common/text.h"
#include "ledger/amount_limits.h"
#include "ledger/codes.h"
#include "ledger/messages.h"
#include "ledger/money.h"
#include "ledger/paybill_csv.h"
#include "ledger/zidi_db.h"

namespace kodiva {

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

struct TStatementRow {
  std::string code, time, phone, name, account;
  double amount = 0;
};

bool IsHeader(const std::string& firstField) {
  std::string f = ToLower(Trim(firstField));
  return f == "receiptno" || f == "mpesacode";
}

// The payment on one statement line, or nothing for a line that is skipped uncounted.
std::optional<TStatementRow> ReadStatementRow(std::string_view line, std::vector<std::string>& fields) {
  if (Trim(line).empty()) return std::nullopt;
  SplitCsvFields(line, fields);
  if (fields.size() < 6 || IsHeader(fields[0])) return std::nullopt;
  TStatementRow row{ToUpper(Trim(fields[0])), Trim(fields[1]), NormalizePhone(Trim(fields[2])), Trim(fields[3]),
                    Trim(fields[4]), ParsePaybillAmount(fields[5])};
  if (row.code.empty() || !(row.amount > 0) || !IsLedgerAmount(row.amount)) return std::nullopt;
  return row;
}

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
  matchedCount = unmatchedCount = duplicateCount = 0;
  errorMessage.clear();
  std::error_code ec;
  if (!std::filesystem::is_regular_file(filePath, ec)) {
    errorMessage = msg::CsvFileNotFound(filePath);
    return false;
  }
  WriteError parkError;
  {
    const std::string text = ReadWholeFile(filePath);
    std::string_view rest = text;
    // Spreadsheet programs put a byte-order mark in front of the first field; it is not part of the code.
    if (rest.starts_with(kUtf8Bom)) rest.remove_prefix(kUtf8Bom.size());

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

      std::int64_t unitId = 0;
      double monthlyRent = 0;
      {
        TZidiQuery match = NewQuery(
            "SELECT id, monthly_rent FROM units WHERE unit_code = :uc OR (tenant_phone <> '' AND tenant_phone = :ph) "
            "ORDER BY CASE WHEN unit_code = :uc THEN 0 ELSE 1 END LIMIT 1;",
            {{"uc", NormalizeUnitCode(row.account)}, {"ph", row.phone}});
        if (!match.Eof()) {
          unitId = match.Int("id");
          monthlyRent = match.Real("monthly_rent");
        }
      }

      if (unitId <= 0) {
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

      TPaybillSplit split = SplitPaybillAmount(row.amount, monthlyRent);
      TRentReceiptRecord receipt;
      std::string refused;
      if (RecordPayment(static_cast<std::int32_t>(unitId), msg::kPaybillPaymentMode, row.code, split.rentPart,
                        split.utilityPart, 0, msg::MatchedFromPaybillNote(row.account), receipt, refused))
        ++matchedCount;
      return std::nullopt;
    };

    // The rows are written in transactions of a bounded number of rows: each row's own writes
    // are a savepoint inside it, so a refused or failed row is undone alone and the counts come
    // out as if every row had committed on its own. Between two transactions the ledger is free
    // for other requests.
    const std::int32_t rowsPerTransaction = std::max<std::int32_t>(1, pacing.rowsPerTransaction);
    TImportProgress progress{0, 0, static_cast<std::int64_t>(rest.size())};
    std::vector<std::string> fields;
    std::size_t pos = 0;
    while (pos < rest.size() && !parkError) {
      WriteError error = WriteAll([&](TZidiWrite&) {
        for (std::int32_t rows = 0; rows < rowsPerTransaction && pos < rest.size();) {
          std::string_view line = NextStatementLine(rest, pos);
          ++progress.linesDone;
          std::optional<TStatementRow> row = ReadStatementRow(line, fields);
          if (!row) continue;
          ++rows;
          // The lines before a row that cannot be parked stay imported: this transaction ends
          // with them, and the failure is raised after it has committed.
          parkError = importRow(*row);
          if (parkError) return;
        }
      });
      if (error) throw sql::Error(*error);
      progress.bytesDone = static_cast<std::int64_t>(pos);
      if (pacing.betweenTransactions && pos < rest.size() && !parkError) pacing.betweenTransactions(progress);
    }
  }  // the statement's text is freed before memory is handed back
  if (parkError) throw sql::Error(*parkError);
  ReleaseCacheMemory();
  return true;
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
  double monthlyRent = 0;
  {
    TZidiQuery unit = NewQuery("SELECT monthly_rent FROM units WHERE id = :id;", {{"id", std::int64_t{unitId}}});
    if (!unit.Eof()) monthlyRent = unit.Real("monthly_rent");
  }
  TPaybillSplit split = SplitPaybillAmount(amount, monthlyRent);

  if (!RecordPayment(unitId, msg::kPaybillPaymentMode, code, split.rentPart, split.utilityPart, 0,
                     msg::AssignedPaybillNote(accountHint), receipt, errorMessage))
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
