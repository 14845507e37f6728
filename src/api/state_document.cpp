/*
 * Streams the whole state document as JSON text into one string. BuildStateJson loads the settings
 * and the portfolio summary first, then appends the parts in the fixed order of its calls. Small
 * parts are built as JSON values and handed to the writer, while the lists go row by row through
 * WriteList, driven by constant tables that pair a query with its output columns. The receipts
 * list also yields the newest receipt number, which decides what receipt is rendered after it, so
 * that list has to come before the rendered receipt.
 */
#include "api/state_document.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "api/json_reply.h"
#include "api/json_text_writer.h"
#include "documents/receipt_formatter.h"
#include "documents/utf8_chars.h"
#include "ledger/profile.h"
#include "ledger/zidi_db.h"

namespace kodiva {

namespace {

// How a column is turned into JSON. OccupiedFlag gives true for 1 and false for any other integer.
// Minutes keeps the first 16 characters, so "2025-03-04 09:15:42" becomes "2025-03-04 09:15". A
// new kind needs its own case in WriteList, or its key would be written with no value after it.
enum class ColumnKind { Text, Real, Integer, OccupiedFlag, Minutes };

// Pairs the name the interface reads with the name the query returns. The two can differ: "phone"
// comes from sender_phone in one list and from recipient_phone in another.
struct ListColumn {
  JsonKey key;
  const char* column;
  ColumnKind kind;
};

// One array of the document. Columns are written in the order given here, and a column the query
// returns but this table leaves out never reaches the document.
struct ListSource {
  const char* key;
  const char* sql;
  std::vector<ListColumn> columns;
};

using K = ColumnKind;

// Room reserved for the document up front: the bounded lists and the rendered documents,
// plus about what one unit takes.
constexpr std::size_t kFixedPartBytes = 160 * 1024;
// An estimate, not a limit: 100 units reserve 163,840 + 30,000 = 193,840 bytes, and a longer
// document still fits because the string grows.
constexpr std::size_t kBytesPerUnit = 300;

// The only list here without a LIMIT, so its length follows the number of units; that is why the
// reservation has a term per unit and a fixed part for the rest.
const ListSource kUnits = {
    "units",
    "SELECT * FROM units ORDER BY unit_code ASC;",
    {{"id", "id", K::Integer},
     {"unitCode", "unit_code", K::Text},
     {"category", "unit_category", K::Text},
     {"monthlyRent", "monthly_rent", K::Real},
     {"garbageFee", "garbage_fee", K::Real},
     {"lastWaterReading", "last_water_reading", K::Real},
     {"tenantName", "tenant_name", K::Text},
     {"tenantPhone", "tenant_phone", K::Text},
     {"depositHeld", "deposit_held", K::Real},
     {"balanceKES", "balance_kes", K::Real},
     {"occupied", "occupied", K::OccupiedFlag}}};

// The inner join supplies the unit's code and leaves out a bill whose unit row is gone. The limit
// keeps the 40 highest ids.
const ListSource kBills = {
    "bills",
    "SELECT b.*, u.unit_code, u.tenant_name FROM monthly_bills b JOIN units u ON u.id = b.unit_id "
    "ORDER BY b.id DESC LIMIT 40;",
    {{"billingMonth", "billing_month", K::Text},
     {"unitCode", "unit_code", K::Text},
     {"tenantName", "tenant_name", K::Text},
     {"prevReading", "prev_reading", K::Real},
     {"currReading", "curr_reading", K::Real},
     {"waterUnits", "water_units", K::Real},
     {"waterKES", "water_kes", K::Real},
     {"rentKES", "rent_kes", K::Real},
     {"garbageKES", "garbage_kes", K::Real},
     {"totalBillKES", "total_bill_kes", K::Real}}};

// The descending id order matters beyond display: BuildStateJson takes the first row as the newest
// receipt and renders it. The tenant name comes from the receipt row, not from the joined unit, so
// it stays as the receipt recorded it.
const ListSource kReceipts = {
    "receipts",
    "SELECT r.*, u.unit_code FROM rent_receipts r JOIN units u ON u.id = r.unit_id ORDER BY r.id DESC LIMIT 50;",
    {{"receiptNo", "receipt_no", K::Text},
     {"createdAt", "created_at", K::Minutes},
     {"unitCode", "unit_code", K::Text},
     {"tenantName", "tenant_name", K::Text},
     {"paymentMode", "payment_mode", K::Text},
     {"mpesaCode", "mpesa_code", K::Text},
     {"rentPaidKES", "rent_paid_kes", K::Real},
     {"utilityPaidKES", "utility_paid_kes", K::Real},
     {"depositPaidKES", "deposit_paid_kes", K::Real},
     {"totalPaidKES", "total_paid_kes", K::Real},
     {"balanceAfterKES", "balance_after_kes", K::Real}}};

// Status is sorted before the limit applies, so rows whose status sorts last fill the 40 places
// first; if they number 45, rows with another status do not appear at all.
const ListSource kUnmatched = {"unmatched",
                               "SELECT * FROM mpesa_unmatched ORDER BY status DESC, id DESC LIMIT 40;",
                               {{"id", "id", K::Integer},
                                {"mpesaCode", "mpesa_code", K::Text},
                                {"phone", "sender_phone", K::Text},
                                {"senderName", "sender_name", K::Text},
                                {"accountHint", "account_hint", K::Text},
                                {"amountKES", "amount_kes", K::Real},
                                {"txTime", "tx_time", K::Minutes},
                                {"status", "status", K::Text},
                                {"matchedReceipt", "matched_receipt_no", K::Text}}};

const ListSource kSms = {"sms",
                         "SELECT * FROM sms_outbox ORDER BY id DESC LIMIT 40;",
                         {{"phone", "recipient_phone", K::Text},
                          {"unitCode", "unit_code", K::Text},
                          {"category", "category", K::Text},
                          {"status", "status", K::Text},
                          {"createdAt", "created_at", K::Minutes},
                          {"message", "message_body", K::Text}}};

// The expense's own date comes first and the id only settles ties, so an expense entered late for
// an earlier day takes its place among that day's rows.
const ListSource kExpenses = {"zidiExpenses",
                              "SELECT * FROM zidi_expenses ORDER BY expense_date DESC, id DESC LIMIT 80;",
                              {{"id", "id", K::Integer},
                               {"expenseDate", "expense_date", K::Text},
                               {"category", "category", K::Text},
                               {"houseCode", "house_code", K::Text},
                               {"payee", "payee", K::Text},
                               {"amountKES", "amount_kes", K::Real},
                               {"paymentMode", "payment_mode", K::Text},
                               {"notes", "notes", K::Text}}};

// Reads the settlement row alone, without a join, so a settlement stays listed with its own house
// code and tenant name whatever happens to the unit.
const ListSource kSettlements = {"depositSettlements",
                                 "SELECT * FROM deposit_settlements ORDER BY settle_date DESC, id DESC LIMIT 80;",
                                 {{"id", "id", K::Integer},
                                  {"settleDate", "settle_date", K::Text},
                                  {"unitID", "unit_id", K::Integer},
                                  {"houseCode", "house_code", K::Text},
                                  {"tenantName", "tenant_name", K::Text},
                                  {"depositHeldKES", "deposit_held_kes", K::Real},
                                  {"arrearsDeductedKES", "arrears_deducted_kes", K::Real},
                                  {"repairDeductedKES", "repair_deducted_kes", K::Real},
                                  {"netRefundKES", "net_refund_kes", K::Real},
                                  {"notes", "notes", K::Text}}};

// Writes "key":[…] row by row and returns the first row's value of firstOf (when given),
// without building the rows as a tree: the units list is unbounded.
std::optional<std::string> WriteList(JsonTextWriter& writer, TZidiDB& db, const ListSource& source,
                                     const char* firstOf = nullptr) {
  // Stays empty when the query has no rows; the key is then still written, with an empty array.
  std::optional<std::string> first;
  writer.Key(source.key);
  writer.BeginArray();
  TZidiQuery query = db.NewQuery(source.sql);
  if (!query.Eof()) {
    std::vector<int> indexes;  // looked up once, not per row
    for (const ListColumn& column : source.columns) indexes.push_back(query.ColumnIndex(column.column));
    // Has to be read before the loop, whose Next moves the query off the first row.
    if (firstOf) first = query.Text(firstOf);
    for (; !query.Eof(); query.Next()) {
      const sql::Statement& row = query.Row();
      writer.BeginObject();
      for (std::size_t i = 0; i < source.columns.size(); ++i) {
        const ListColumn& column = source.columns[i];
        int index = indexes[i];
        writer.Key(column.key);
        switch (column.kind) {
          case K::Text: writer.Text(row.TextView(index)); break;
          case K::Real: writer.Real(row.Real(index)); break;
          case K::Integer: writer.Integer(row.Int(index)); break;
          case K::OccupiedFlag: writer.Bool(row.Int(index) == 1); break;
          case K::Minutes: writer.Text(FirstChars(row.TextView(index), 16)); break;
        }
      }
      writer.EndObject();
    }
  }
  writer.EndArray();
  return first;
}

ordered_json Kpis(const TPortfolioSummary& s) {
  return ordered_json{{"totalCollectedKES", s.totalCollectedKES},
                      {"rentCollectedKES", s.rentCollectedKES},
                      {"waterGarbageCollectedKES", s.waterGarbageCollectedKES},
                      {"depositCollectedKES", s.depositCollectedKES},
                      {"kraMriTaxKES", s.kraMriTaxKES},
                      {"netLandlordPayoutKES", s.netLandlordPayoutKES},
                      {"totalArrearsKES", s.totalArrearsKES},
                      {"totalDepositsHeldKES", s.totalDepositsHeldKES},
                      {"monthlyExpectedRentKES", s.monthlyExpectedRentKES},
                      {"totalUnits", s.totalUnits},
                      {"occupiedUnits", s.occupiedUnits},
                      {"vacantUnits", s.vacantUnits},
                      {"receiptCount", s.receiptCount},
                      {"unmatchedMpesaCount", s.unmatchedMpesaCount},
                      {"pendingSmsCount", s.pendingSmsCount},
                      {"totalExpensesKES", s.totalExpensesKES},
                      {"netLandlordIncomeKES", s.netLandlordIncomeKES}};
}

ordered_json Badge(const char* id, const char* icon, const char* title, const char* desc, bool unlocked,
                   const char* color) {
  return ordered_json{{"id", id},     {"icon", icon},         {"title", title},
                      {"desc", desc}, {"unlocked", unlocked}, {"color", color}};
}

// Derives occupancy and the badges from the summary alone; nothing about an unlocked badge is
// stored, so one can lock again when the figures change.
ordered_json Progress(const TPortfolioSummary& s) {
  // The cast makes this a floating-point division: 4 of 5 gives 80, where integer division would
  // give 0. With no units the result is 0 instead of a division by zero.
  double occupancy = s.totalUnits >= 1 ? static_cast<double>(s.occupiedUnits) / s.totalUnits * 100.0 : 0.0;
  if (occupancy > 100) occupancy = 100;
  // The first badge is unconditional. High occupancy includes exactly 80, so 4 of 5 unlocks it.
  // Zero arrears needs at least one occupied unit, so an empty property does not earn it, and
  // arrears below 0.01 count as cleared, which absorbs rounding residue in the sums.
  ordered_json badges = ordered_json::array(
      {Badge("mpesa_lock", "shield", "Duplicate M-Pesa Lock",
             "Every Paybill receipt code is locked so it can never be reused", true, "#1d4ed8"),
       Badge("full_zidi", "home", "High Occupancy Zidi", "80% or more of registered units are occupied",
             s.totalUnits >= 1 && occupancy >= 80, "#059669"),
       Badge("zero_arrears", "check", "Zero Rent Arrears",
             "All occupied tenants have cleared their rent & water balances",
             s.occupiedUnits > 0 && s.totalArrearsKES < 0.01, "#0f766e"),
       Badge("mri_ready", "file", "KRA 7.5% MRI Ready",
             "Automatic separation of taxable rent from deposits & water bills", s.rentCollectedKES > 0,
             "#7c3aed")});
  return ordered_json{{"occupancyPct", occupancy},
                      {"occupancyTitle", OccupancyTitle(s.totalUnits, s.occupiedUnits, occupancy)},
                      {"badges", std::move(badges)}};
}

}  // namespace

// The zero case is tested first because a percentage says nothing without units. The threshold
// sits just under 100 so that rounding in the percentage cannot hide a full house: 5 of 5 falls
// through to the last line, 4 of 5 names the counts.
std::string OccupancyTitle(int totalUnits, int occupiedUnits, double occupancyPct) {
  if (totalUnits == 0) return "Add Your First Unit";
  if (occupancyPct < 99.9) return std::to_string(occupiedUnits) + " of " + std::to_string(totalUnits) + " Occupied";
  return "100% Fully Occupied!";
}

std::string BuildStateJson(TZidiDB& db) {
  std::string out;
  BuildStateJson(db, out);
  return out;
}

// Replaces whatever out held. An exception from any step leaves it partly written, so the text is
// usable only after a normal return.
void BuildStateJson(TZidiDB& db, std::string& out) {
  // Loaded once and passed on to the figures, the badges, the receipts and the report, so these
  // parts work from the same settings and totals.
  TPropertySettings settings = db.LoadSettings();
  TPortfolioSummary summary = db.GetSummary();

  // The document is written as text from the start; a tree of every unit first, on the
  // fresh thread each request runs on, cost more than the queries behind it.
  out.clear();
  // A negative count is taken as 0, since converting it to an unsigned size would wrap. When out
  // already has the room from an earlier document, nothing is allocated here.
  out.reserve(kFixedPartBytes + kBytesPerUnit * static_cast<std::size_t>(std::max(summary.totalUnits, 0)));
  JsonTextWriter writer(out);
  writer.BeginObject();
  writer.Key("settings");
  writer.Value(SettingsToJson(settings));
  writer.Key("kpis");
  writer.Value(Kpis(summary));
  // Repeats two figures that kpis also holds, at the top level; both copies come from the same
  // summary and must stay equal.
  writer.Key("totalExpensesKES");
  writer.Real(summary.totalExpensesKES);
  writer.Key("netLandlordIncomeKES");
  writer.Real(summary.netLandlordIncomeKES);
  writer.Key("progress");
  writer.Value(Progress(summary));
  WriteList(writer, db, kUnits);
  WriteList(writer, db, kBills);
  std::optional<std::string> newestReceiptNo = WriteList(writer, db, kReceipts, "receipt_no");

  // Both texts stay empty when there is no receipt or it cannot be loaded, and their keys are
  // still written, so the interface finds them in every document.
  std::string latestHtml, latestThermal;
  TRentReceiptRecord newest;
  // The list kept only the number, so the full record is loaded again for the formatters. The test
  // for a value comes first because an empty optional must not be dereferenced.
  if (newestReceiptNo && db.GetReceipt(*newestReceiptNo, newest)) {
    latestHtml = OfficialReceiptHtml(newest, settings);
    latestThermal = ThermalReceipt(newest, settings);
  }
  writer.Key("latestReceiptHTML");
  writer.Text(latestHtml);
  writer.Key("latestThermal");
  writer.Text(latestThermal);

  WriteList(writer, db, kUnmatched);
  WriteList(writer, db, kSms);
  WriteList(writer, db, kExpenses);
  WriteList(writer, db, kSettlements);
  writer.Key("defaultReportHTML");
  // Takes the settings and summary loaded at the start, so the report does not rest on totals read
  // later than those in kpis.
  writer.Text(TReceiptFormatter(db).BuildReportHtml("summary", 0, settings, summary));
  writer.EndObject();
}

}  // namespace kodiva
