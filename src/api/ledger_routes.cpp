#include "api/ledger_routes.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string_view>
#include <vector>

#include "api/json_reply.h"
#include "api/messages.h"
#include "api/state_cache.h"
#include "api/text_limits.h"
#include "common/json_read.h"
#include "documents/receipt_formatter.h"
#include "ledger/money.h"
#include "ledger/messages.h"
#include "ledger/profile.h"
#include "ledger/units_import.h"
#include "ledger/zidi_db.h"

namespace kodiva {

namespace {

constexpr const char* kReceiptNotFound = "Receipt not found.";

ordered_json Ok() { return ordered_json{{"ok", true}}; }

// Writes text as lines, each ending with a line feed ("\r\n" and a lone "\r" become one),
// replacing any old file. A large statement is written in large pieces, not line by line.
void WriteLines(const std::string& path, std::string_view text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (!file) throw std::runtime_error("Cannot write " + path);
  constexpr std::size_t kPiece = 1 << 20;
  std::string piece;
  piece.reserve(std::min(text.size() + 1, 2 * kPiece));
  while (!text.empty()) {
    // Up to the next carriage return, the end, or a piece's length, whichever comes first.
    const std::size_t cr = text.find('\r');
    const std::string_view run = text.substr(0, std::min(cr, kPiece));
    piece.append(run);
    text.remove_prefix(run.size());
    if (run.size() == cr) {
      text.remove_prefix(text.starts_with("\r\n") ? 2 : 1);
      piece += '\n';
    } else if (text.empty() && run.back() != '\n') {
      piece += '\n';
    }
    if (piece.size() >= kPiece || text.empty()) {
      file.write(piece.data(), static_cast<std::streamsize>(piece.size()));
      piece.clear();
    }
  }
  if (!file.flush()) throw std::runtime_error("Cannot write " + path);
}

class TZidiLedgerRoutes : public LedgerRouter {
 public:
  TZidiLedgerRoutes(TZidiDB& db, std::string appDir, OutboxSender sendSms)
      : db_(db), appDir_(std::move(appDir)), sendSms_(std::move(sendSms)) {}

  std::shared_ptr<const std::string> StateJson() override { return stateCache_.Get(db_); }

  std::optional<LedgerReply> Route(const std::string& path, ordered_json* body) override {
    for (const Route_& route : routes_) {
      if (route.path != path) continue;
      if (route.needsBody && !body) continue;
      static const ordered_json kNoBody = ordered_json::object();
      if (body)
        if (auto refusal = OverlongText(*body)) return RefusalJson(*refusal);
      return body ? route.handle(JsonBody(*body)) : route.handle(JsonBody(kNoBody));
    }
    return std::nullopt;
  }

  std::optional<ordered_json> RecordConfirmedPayment(const TConfirmedPayment& payment) override {
    TPropertySettings settings = db_.LoadSettings();
    TRentReceiptRecord receipt;
    std::string error;
    if (!db_.RecordSplitPayment(payment.unitId, payment.paymentMode, payment.reference, payment.amount, payment.notes,
                                receipt, error))
      return RefusalJson(error);
    return ReceiptReply(std::move(receipt), std::move(settings)).Finished();
  }

  std::uint64_t BodyLimit(const std::string& path) const override {
    for (const Route_& route : routes_)
      if (route.path == path) return route.bodyLimit;
    return kJsonBodyBytes;
  }

  // The requests many clients send at once: recording and showing a receipt.
  TurnLock::Work WorkAt(const std::string& path) const override {
    if (path == "/api/receipt") return TurnLock::Work::kQuickWrite;
    if (path == "/api/receipt-view") return TurnLock::Work::kQuick;
    return TurnLock::Work::kOwn;
  }

  SharedTransaction* SharedWrites() override { return &sharedWrites_; }

  void DatabaseReplaced() override {
    stateCache_.Forget();
    db_.ForgetProfile();
    db_.RecomputeTotals();
  }

 private:
  using Handler = std::function<LedgerReply(const JsonBody&)>;
  struct Route_ {
    const char* path;
    bool needsBody;
    Handler handle;
    std::uint64_t bodyLimit = kJsonBodyBytes;
  };

  std::string ExportPath(const std::string& name) const { return appDir_ + "exports/" + name; }

  static void AddReceiptDocuments(ordered_json& reply, const TRentReceiptRecord& receipt,
                                  const TPropertySettings& settings) {
    reply["officialHTML"] = OfficialReceiptHtml(receipt, settings);
    reply["thermal80mm"] = ThermalReceipt(receipt, settings);
  }
  // The documents are drawn from the receipt and settings already read, after the lock is released.
  static LedgerReply WithReceiptDocuments(ordered_json reply, TRentReceiptRecord receipt, TPropertySettings settings) {
    return {std::move(reply), [receipt = std::move(receipt), settings = std::move(settings)](ordered_json& json) {
              AddReceiptDocuments(json, receipt, settings);
            }};
  }

  ordered_json Preset(const JsonBody& r) {
    TPropertySettings settings = db_.LoadSettings();
    TZidiDB::ApplyPreset(r.Text("propertyType", "apartments"), settings);
    return ordered_json{{"ok", true}, {"settings", SettingsToJson(settings)}};
  }

  ordered_json Settings(const JsonBody& r) {
    TPropertySettings s = db_.LoadSettings();
    s.propertyName = r.Text("propertyName", s.propertyName);
    s.propertyType = r.Text("propertyType", s.propertyType);
    s.tagline = r.Text("tagline", s.tagline);
    s.locationLine = r.Text("locationLine", s.locationLine);
    s.phoneEmail = r.Text("phoneEmail", s.phoneEmail);
    s.landlordKraPin = r.Text("landlordKraPin", s.landlordKraPin);
    s.paybillDetails = r.Text("paybillDetails", s.paybillDetails);
    s.waterRate = r.Number("waterRate", s.waterRate);
    s.receiptNote = r.Text("receiptNote", s.receiptNote);
    s.logoDataURI = r.Text("logoDataURI", s.logoDataURI);
    s.brandColor = r.Text("brandColor", s.brandColor);
    s.unitSingular = r.Text("unitSingular", s.unitSingular);
    s.unitPlural = r.Text("unitPlural", s.unitPlural);
    s.serviceLabel = r.Text("serviceLabel", s.serviceLabel);
    s.sign1Title = r.Text("sign1Title", s.sign1Title);
    s.sign2Title = r.Text("sign2Title", s.sign2Title);
    s.sign3Title = r.Text("sign3Title", s.sign3Title);
    std::string error;
    return db_.SaveSettings(s, error) ? Ok() : RefusalJson(error);
  }

  ordered_json Unit(const JsonBody& r) {
    double openingBalance = r.Number("openingBalance", 0);
    double depositHeld = r.Number("depositHeld", 0);
    std::string tenantPhone = r.Text("tenantPhone", "");
    std::string tenantName = r.Text("tenantName", "");
    double openingMeter = r.Number("openingMeter", 0);
    double garbageFee = r.Number("garbageFee", 0);
    double monthlyRent = r.Number("monthlyRent", 0);
    std::string category = r.Text("category", "1 Bedroom");
    std::string unitCode = r.Text("unitCode", "");
    std::string error;
    return db_.SaveUnit(unitCode, category, monthlyRent, garbageFee, openingMeter, tenantName, tenantPhone,
                        depositHeld, openingBalance, error)
               ? Ok()
               : RefusalJson(error);
  }

  ordered_json Vacate(const JsonBody& r) {
    std::string error;
    return db_.VacateUnit(r.Integer("unitID", 0), error) ? Ok() : RefusalJson(error);
  }

  ordered_json BillUnit(const JsonBody& r) {
    double currentReading = r.Number("currentReading", 0);
    std::string billingMonth = r.Text("billingMonth", "");
    std::int32_t unitId = r.Integer("unitID", 0);
    double total = 0;
    std::string error;
    if (!db_.BillUnit(unitId, billingMonth, currentReading, total, error)) return RefusalJson(error);
    return ordered_json{{"ok", true}, {"totalFormatted", FormatKES(total)}};
  }

  ordered_json BillAllFixed(const JsonBody& r) {
    std::int32_t count = 0;
    std::string ignored;
    db_.BillAllFixed(r.Text("billingMonth", ""), count, ignored);
    return ordered_json{{"ok", true}, {"billedCount", count}};
  }

  LedgerReply Receipt(const JsonBody& r) {
    std::string notes = r.Text("notes", "");
    double deposit = r.Number("depositKES", 0);
    double utility = r.Number("utilityKES", 0);
    double rent = r.Number("rentKES", 0);
    std::string mpesaCode = r.Text("mpesaCode", "");
    std::string paymentMode = r.Text("paymentMode", "M-Pesa Paybill");
    std::int32_t unitId = r.Integer("unitID", 0);
    TPropertySettings settings = db_.LoadSettings();
    TRentReceiptRecord receipt;
    std::string error;
    if (!db_.RecordPayment(unitId, paymentMode, mpesaCode, rent, utility, deposit, notes, receipt, error))
      return RefusalJson(error);
    return ReceiptReply(std::move(receipt), std::move(settings));
  }

  static LedgerReply ReceiptReply(TRentReceiptRecord receipt, TPropertySettings settings) {
    ordered_json reply{{"ok", true}, {"receiptNo", receipt.receipt_no}, {"totalFormatted", FormatKES(receipt.total_paid_kes)}};
    return WithReceiptDocuments(std::move(reply), std::move(receipt), std::move(settings));
  }

  LedgerReply ReceiptView(const JsonBody& r) {
    TPropertySettings settings = db_.LoadSettings();
    TRentReceiptRecord receipt;
    if (!db_.GetReceipt(r.Text("receiptNo", ""), receipt)) return RefusalJson(kReceiptNotFound);
    return WithReceiptDocuments(Ok(), std::move(receipt), std::move(settings));
  }

  ordered_json ImportPaybill(const JsonBody& r) {
    std::string path = ExportPath("uploaded_paybill_statement.csv");
    // The statement is saved as received and imported from memory, not read back from the file.
    const std::string text = r.TakeText("csvText", "");
    WriteLines(path, text);
    std::int32_t matched = 0, unmatched = 0, dupes = 0;
    std::string error;
    TImportPacing pacing;
    pacing.betweenTransactions = [this](const TImportProgress& progress) {
      importProgress_ = progress;
      GiveWay();
    };
    importProgress_ = {};
    struct Running {
      explicit Running(int& n) : count(n) { ++count; }
      ~Running() { --count; }
      int& count;
    } running(importsRunning_);
    TPaybillImportNotes notes;
    if (!db_.ImportPaybillStatement(text, matched, unmatched, dupes, error, notes, pacing)) return RefusalJson(error);
    ordered_json reply{{"ok", true}, {"matched", matched}, {"unmatched", unmatched}, {"dupes", dupes}};
    // The six-column statement keeps its reply as it always was; the portal's statement adds
    // the transactions it left out.
    if (notes.organisationStatement) {
      reply["skipped"] = notes.skipped.size();
      ordered_json rows = ordered_json::array();
      for (const TSkippedStatementRow& s : notes.skipped)
        rows.push_back({{"line", s.line}, {"code", s.code}, {"reason", s.reason}});
      reply["skippedRows"] = std::move(rows);
    }
    return reply;
  }

  // How far the statement being imported has come, for the Paybill screen's progress bar.
  ordered_json ImportProgress(const JsonBody&) {
    return ordered_json{{"ok", true},
                        {"running", importsRunning_ > 0},
                        {"linesDone", importProgress_.linesDone},
                        {"bytesDone", importProgress_.bytesDone},
                        {"bytesTotal", importProgress_.bytesTotal}};
  }

  LedgerReply AssignUnmatched(const JsonBody& r) {
    std::int32_t unitId = r.Integer("unitID", 0);
    std::int32_t unmatchedId = r.Integer("unmatchedID", 0);
    TPropertySettings settings = db_.LoadSettings();
    TRentReceiptRecord receipt;
    std::string error;
    if (!db_.AssignUnmatched(unmatchedId, unitId, receipt, error)) return RefusalJson(error);
    ordered_json reply{{"ok", true}, {"receiptNo", receipt.receipt_no}, {"unitCode", receipt.unit_code}};
    return WithReceiptDocuments(std::move(reply), std::move(receipt), std::move(settings));
  }

  ordered_json Template(const JsonBody&) {
    std::string path = ExportPath("paybill_statement_template.csv");
    TZidiDB::WritePaybillTemplate(path);
    return ordered_json{{"ok", true}, {"csvPath", path}};
  }

  ordered_json DispatchSms(const JsonBody&) {
    return ordered_json{{"ok", true}, {"dispatched", db_.DispatchOutbox()}};
  }

  // Sends the queued messages one by one, each outside the request lock, and marks each one
  // sent as soon as it went, so a message is never sent twice; a failed one stays queued.
  ordered_json SendOutbox(const JsonBody&) {
    if (!sendSms_) return RefusalJson(msg::kOutboxSendUnavailable);
    std::unique_lock sending(outboxSending_, std::try_to_lock);
    if (!sending) return RefusalJson(msg::kOutboxSendBusy);
    std::vector<TOutboxMessage> queued = db_.QueuedOutbox();
    ordered_json rows = ordered_json::array();
    std::size_t sent = 0;
    for (const TOutboxMessage& message : queued) {
      OutboxSendResult result;
      RunUnlocked([&] { result = sendSms_(message.recipientPhone, message.messageBody); });
      if (result.sent) {
        db_.MarkOutboxSent(message.id);
        ++sent;
      }
      rows.push_back({{"id", message.id},
                      {"unitCode", message.unitCode},
                      {"recipient", message.recipientPhone},
                      {"sent", result.sent},
                      {"error", result.sent ? "" : result.error}});
    }
    return ordered_json{{"ok", true},
                        {"sent", sent},
                        {"failed", queued.size() - sent},
                        {"message", msg::OutboxSent(sent, queued.size())},
                        {"results", std::move(rows)}};
  }

  ordered_json ReportPreview(const JsonBody& r) {
    std::string kind = r.Text("kind", "summary");
    std::int32_t unitId = r.Integer("unitID", 1);
    std::int32_t year = r.Integer("year", 0);
    return ordered_json{{"ok", true}, {"reportHTML", TReceiptFormatter(db_).BuildReportHtml(kind, unitId, year)}};
  }

  ordered_json Expense(const JsonBody& r) {
    std::string notes = r.Text("notes", "");
    std::string paymentMode = r.Text("paymentMode", "payment_mode", "M-Pesa");
    double amount = r.Number("amountKES", r.Number("amount_kes", r.Number("amount", 0)));
    std::string payee = r.Text("payee", "");
    std::string houseCode = r.Text("houseCode", "house_code", "");
    std::string category = r.Text("category", "Other");
    std::string expenseDate = r.Text("expenseDate", "expense_date", "");
    std::int32_t id = 0;
    std::string error;
    if (!db_.AddExpense(expenseDate, category, houseCode, payee, amount, paymentMode, notes, id, error))
      return RefusalJson(error);
    return ordered_json{{"ok", true}, {"id", id}};
  }

  ordered_json DepositSettle(const JsonBody& r) {
    bool markVacant = r.Flag("markVacant", "mark_vacant", false);
    std::string notes = r.Text("notes", "");
    double repair = r.Number("repairDeductedKES", "repair_deducted_kes", 0);
    double arrears = r.Number("arrearsDeductedKES", "arrears_deducted_kes", 0);
    double deposit = r.Number("depositHeldKES", "deposit_held_kes", 0);
    std::string tenantName = r.Text("tenantName", "tenant_name", "");
    std::string houseCode = r.Text("houseCode", "house_code", "");
    std::int32_t unitId = r.Integer("unitID", "unit_id", 0);
    std::string settleDate = r.Text("settleDate", "settle_date", "");
    bool depositGiven = r.Has("depositHeldKES") || r.Has("deposit_held_kes");
    bool arrearsGiven = r.Has("arrearsDeductedKES") || r.Has("arrears_deducted_kes");
    double netRefund = 0;
    std::int32_t id = 0;
    std::string error;
    if (!db_.SettleDeposit(settleDate, unitId, houseCode, tenantName, deposit, arrears, repair, depositGiven,
                           arrearsGiven, notes, markVacant, netRefund, id, error))
      return RefusalJson(error);
    return ordered_json{
        {"ok", true}, {"id", id}, {"netRefundKES", netRefund}, {"netRefundFormatted", FormatKES(netRefund)}};
  }

  ordered_json ExportReports(const JsonBody& r) {
    std::string kind = r.Text("kind", "summary");
    std::int32_t unitId = r.Integer("unitID", 1);
    std::int32_t year = r.Integer("year", 0);
    std::string htmlPath = ExportPath("official_property_" + ExportFileKind(kind) + ".html");
    std::string csvPath = ExportPath("rent_receipts_register.csv");
    TReceiptFormatter formatter(db_);
    formatter.ExportReportFile(kind, htmlPath, unitId, year);
    formatter.ExportReceiptsRegister(csvPath);
    return ordered_json{{"ok", true}, {"htmlPath", htmlPath}, {"csvPath", csvPath}};
  }

  // Units and tenants from a file: the check, the write and the template.
  static ordered_json UnitImportReply(const TUnitImportCheck& check) {
    static constexpr const char* kActions[] = {"new", "update", "refused"};
    ordered_json rows = ordered_json::array();
    for (std::size_t i = 0; i < check.rows.size(); ++i) {
      const TUnitCsvRow& row = check.rows[i];
      rows.push_back({{"line", row.line},
                      {"unitCode", row.unitCode},
                      {"action", kActions[static_cast<int>(check.actions[i])]},
                      {"reason", row.refusal},
                      {"tenantName", row.tenantName},
                      {"tenantPhone", row.tenantPhone},
                      {"monthlyRent", row.monthlyRent}});
    }
    return ordered_json{{"ok", true},
                        {"newCount", check.newCount},
                        {"updateCount", check.updateCount},
                        {"refusedCount", check.refusedCount},
                        {"notes", check.notes},
                        {"rows", std::move(rows)}};
  }

  ordered_json UnitsImportCheck(const JsonBody& r) {
    std::string text = r.Text("csvText", "");
    if (text.size() > kUnitImportMaxBytes) return RefusalJson(msg::kUnitImportTooLarge);
    TUnitImportCheck check = CheckUnitsImport(db_, text);
    return check.error.empty() ? UnitImportReply(check) : RefusalJson(check.error);
  }

  ordered_json UnitsImport(const JsonBody& r) {
    std::string text = r.Text("csvText", "");
    if (text.size() > kUnitImportMaxBytes) return RefusalJson(msg::kUnitImportTooLarge);
    TUnitImportCheck check;
    std::string error;
    if (!WriteUnitsImport(db_, text, check, error)) return RefusalJson(error);
    ordered_json reply = UnitImportReply(check);
    reply["written"] = check.newCount + check.updateCount;
    return reply;
  }

  ordered_json UnitsTemplate(const JsonBody&) {
    std::string path = ExportPath("units_import_template.csv");
    std::string text = msg::UnitImportTemplate();
    WriteLines(path, text);
    return ordered_json{{"ok", true}, {"csvPath", path}, {"csvText", text}};
  }

  // Receipts recorded for several requests in one transaction of the ledger's.
  class SharedLedgerWrites : public SharedTransaction {
   public:
    explicit SharedLedgerWrites(TZidiDB& db) : db_(db) {}
    bool Begin() override { return db_.BeginSharedWrite(); }
    bool StillOpen() override { return db_.SharedWriteOpen(); }
    void Commit() override { db_.CommitSharedWrite(); }
    void Abandon() override { db_.AbandonSharedWrite(); }

   private:
    TZidiDB& db_;
  };

  TZidiDB& db_;
  SharedLedgerWrites sharedWrites_{db_};
  StateDocumentCache stateCache_;
  std::string appDir_;
  OutboxSender sendSms_;
  std::mutex outboxSending_;  // one "send now" at a time: two would send the same rows
  // Read and written only under the request lock, which the import gives way on between its transactions.
  int importsRunning_ = 0;
  TImportProgress importProgress_;
  const std::vector<Route_> routes_ = {
      {"/api/preset", true, [this](const JsonBody& r) { return Preset(r); }},
      {"/api/settings", true, [this](const JsonBody& r) { return Settings(r); }},
      {"/api/unit", true, [this](const JsonBody& r) { return Unit(r); }},
      {"/api/vacate", true, [this](const JsonBody& r) { return Vacate(r); }},
      {"/api/bill-unit", true, [this](const JsonBody& r) { return BillUnit(r); }},
      {"/api/bill-all-fixed", true, [this](const JsonBody& r) { return BillAllFixed(r); }},
      {"/api/receipt", true, [this](const JsonBody& r) { return Receipt(r); }},
      {"/api/receipt-view", true, [this](const JsonBody& r) { return ReceiptView(r); }},
      {"/api/import-paybill", true, [this](const JsonBody& r) { return ImportPaybill(r); }, kStatementBodyBytes},
      {"/api/assign-unmatched", true, [this](const JsonBody& r) { return AssignUnmatched(r); }},
      {"/api/template", false, [this](const JsonBody& r) { return Template(r); }},
      {"/api/dispatch-sms", false, [this](const JsonBody& r) { return DispatchSms(r); }},
      {"/api/send-outbox", false, [this](const JsonBody& r) { return SendOutbox(r); }},
      {"/api/report-preview", true, [this](const JsonBody& r) { return ReportPreview(r); }},
      {"/api/zidi-expense", true, [this](const JsonBody& r) { return Expense(r); }},
      {"/api/deposit-settle", true, [this](const JsonBody& r) { return DepositSettle(r); }},
      {"/api/export-reports", true, [this](const JsonBody& r) { return ExportReports(r); }},
      {"/api/import-progress", false, [this](const JsonBody& r) { return ImportProgress(r); }},
      // A file over the import's own limit gets its sentence, not the server's refusal.
      {"/api/units-import-check", true, [this](const JsonBody& r) { return UnitsImportCheck(r); },
       kStatementBodyBytes},
      {"/api/units-import", true, [this](const JsonBody& r) { return UnitsImport(r); }, kStatementBodyBytes},
      {"/api/units-template", false, [this](const JsonBody& r) { return UnitsTemplate(r); }},
  };
};

}  // namespace

std::string ExportFileKind(const std::string& kind) {
  std::string safe;
  for (char c : kind)
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_')
      safe += c;
  return safe.empty() ? "summary" : safe;
}

std::unique_ptr<LedgerRouter> MakeLedgerRoutes(TZidiDB& db, const std::string& appDir, OutboxSender sendSms) {
  std::string folder = appDir;
  if (folder.empty() || folder.back() != '/') folder += '/';
  return std::make_unique<TZidiLedgerRoutes>(db, folder, std::move(sendSms));
}

}  // namespace kodiva
