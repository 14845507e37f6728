#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/text.h"
#include "ledger/codes.h"
#include "ledger/messages.h"
#include "ledger/money.h"
#include "ledger/mpesa_org_statement.h"
#include "ledger/paybill_csv.h"
#include "ledger/zidi_db.h"

namespace kodiva {

namespace {

// The unit of the one tenant whose phone fits a masked phone; 0 when none or several fit.
std::int64_t UnitOfMaskedPhone(TZidiDB& db, const std::string& mask, double& monthlyRent) {
  std::int64_t found = 0;
  int fits = 0;
  for (TZidiQuery q = db.NewQuery("SELECT id, monthly_rent, tenant_phone FROM units WHERE tenant_phone <> '';");
       !q.Eof(); q.Next()) {
    if (!MaskedPhoneFits(mask, q.Text("tenant_phone"))) continue;
    if (++fits > 1) return 0;
    found = q.Int("id");
    monthlyRent = q.Real("monthly_rent");
  }
  return found;
}

}  // namespace

bool TZidiDB::ImportPaybillCsv(const std::string& filePath, std::int32_t& matchedCount,
                               std::int32_t& unmatchedCount, std::int32_t& duplicateCount,
                               std::string& errorMessage) {
  TPaybillImportNotes ignored;
  return ImportPaybillCsv(filePath, matchedCount, unmatchedCount, duplicateCount, errorMessage, ignored);
}

bool TZidiDB::ImportPaybillCsv(const std::string& filePath, std::int32_t& matchedCount,
                               std::int32_t& unmatchedCount, std::int32_t& duplicateCount,
                               std::string& errorMessage, TPaybillImportNotes& notes) {
  notes = TPaybillImportNotes{};
  matchedCount = unmatchedCount = duplicateCount = 0;
  errorMessage.clear();
  std::error_code ec;
  if (!std::filesystem::is_regular_file(filePath, ec)) {
    errorMessage = msg::CsvFileNotFound(filePath);
    return false;
  }
  std::string text;
  {
    std::ifstream in(filePath, std::ios::binary);
    std::ostringstream buffer;
    buffer << in.rdbuf();
    text = buffer.str();
  }
  TStatementRead statement = ReadPaybillStatement(text);
  if (!statement.recognised) {
    errorMessage = msg::kStatementNotRecognised;
    return false;
  }
  notes.organisationStatement = statement.organisationStatement;
  notes.skipped = std::move(statement.skipped);

  for (const TStatementRow& row : statement.rows) {
    bool seen = !NewQuery(
                     "SELECT 1 FROM rent_receipts WHERE mpesa_code = :c UNION ALL "
                     "SELECT 1 FROM mpesa_unmatched WHERE mpesa_code = :c;",
                     {{"c", row.code}})
                     .Eof();
    if (seen) {
      ++duplicateCount;
      continue;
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
    if (unitId <= 0 && IsMaskedPhone(row.phone)) unitId = UnitOfMaskedPhone(*this, row.phone, monthlyRent);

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
      if (error) throw sql::Error(*error);
      ++unmatchedCount;
      continue;
    }

    TPaybillSplit split = SplitPaybillAmount(row.amount, monthlyRent);
    TRentReceiptRecord receipt;
    std::string refused;
    if (RecordPayment(static_cast<std::int32_t>(unitId), msg::kPaybillPaymentMode, row.code, split.rentPart,
                      split.utilityPart, 0, msg::MatchedFromPaybillNote(row.account), receipt, refused))
      ++matchedCount;
  }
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
