/*
 * Fills a new ledger database with made-up but plausible rows for a rental property, in amounts
 * the caller chooses. Units come first, since the bills, receipts, messages, expenses and
 * settlements written later draw their codes, rents and tenants from the same in-memory list.
 * Billing raises the meter readings in that list, and receipts leave behind their numbers for the
 * unmatched payments and messages to quote. The random choices come from one seeded generator
 * passed through the writers in turn, so the order of the calls shapes the data. A failed write is
 * thrown and ends the generation.
 */
#include "large_property.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <unordered_set>
#include <vector>

#include "ledger/messages.h"
#include "ledger/zidi_db.h"

namespace kodiva::bench {

namespace {

// Adding or removing an entry in these lists changes the range Pick draws from, and with it the
// data a given seed yields.
constexpr std::array kFirstNames = {"Wanjiku", "Otieno",  "Kamau",   "Achieng", "Mutua",  "Njeri",  "Kiprono",
                                    "Chebet",  "Omondi",  "Wambui",  "Mwangi",  "Akinyi", "Nyambura", "Ochieng",
                                    "Jepkosgei", "Kariuki", "Atieno", "Mutiso",  "Wairimu", "Barasa", "Nafula",
                                    "Kipchumba", "Moraa",  "Onyango", "Muthoni", "Hassan", "Amina",  "Juma"};
constexpr std::array kSurnames = {"Mwangi",  "Odhiambo", "Kimani", "Wekesa", "Njoroge", "Cheruiyot", "Ouma",
                                  "Karanja", "Mutua",    "Kiptoo", "Owino",  "Gitau",   "Wafula",    "Maina",
                                  "Koech",   "Nyaga",    "Omollo", "Kibet",  "Ndungu",  "Abdi"};

struct TCategory {
  const char* name;
  double rent;
  double garbage;
};
constexpr std::array kCategories = {TCategory{"Bedsitter", 8500, 200}, TCategory{"1 Bedroom", 15000, 300},
                                    TCategory{"2 Bedroom", 25000, 400}, TCategory{"3 Bedroom", 38000, 500},
                                    TCategory{"Shop", 30000, 500}};

constexpr std::array kExpenseCategories = {"Repairs & Maintenance", "Security",        "Cleaning",
                                           "Water Bill (Utility)",  "Electricity (Common Areas)",
                                           "Garbage Collection",    "Caretaker Salary", "Plumbing"};
constexpr std::array kPayees = {"Kenya Power",          "Nairobi City Water",   "Jua Kali Welders",
                                "Kamau Plumbing Works", "Safeguard Security Ltd", "Usafi Cleaners",
                                "Mama Mboga Hardware",  "Caretaker",              "County Government"};
constexpr std::array kExpenseModes = {"M-Pesa", "Cash", "Bank Transfer", "Cheque"};

// 2021-01-01 00:00:00 UTC: the property's history starts here.
constexpr std::time_t kHistoryStart = 1609459200;
// 1500 days, so the history ends at 2025-02-09 00:00 UTC. The 64-bit type matters later, where the
// span is multiplied by a row number before it is divided by the row count.
constexpr std::time_t kHistorySpan = 50LL * 30 * 24 * 3600;  // about fifty months

// Holds the single random stream behind the rows. An extra draw anywhere shifts the ones after it,
// so a new random field changes the later rows too, even with the same seed.
class TRowMaker {
 public:
  explicit TRowMaker(std::uint32_t seed) : rng_(seed) {}

  // Both ends are included, and low must not be above high; callers that index a list therefore
  // check first that it is not empty.
  int Between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }
  // At least 0 and below 1, so "Chance() < 0.9" holds about nine times in ten.
  double Chance() { return std::uniform_real_distribution<double>(0, 1)(rng_); }
  template <typename Array>
  const char* Pick(const Array& values) {
    return values[static_cast<std::size_t>(Between(0, static_cast<int>(values.size()) - 1))];
  }

  std::string Name() { return std::string(Pick(kFirstNames)) + " " + Pick(kSurnames); }
  // Twelve digits, padded with zeros: 7 and 1234 give 254707001234. With the closing null that is
  // 13 of the 16 bytes.
  std::string Phone() {
    char text[16];
    std::snprintf(text, sizeof text, "2547%02d%06d", Between(0, 99), Between(0, 999999));
    return text;
  }
  // Safaricom's confirmation codes: ten upper-case letters and digits, the first one
  // advancing with the year. Never the same code twice in one database.
  std::string MpesaCode(int year) {
    // The first letter is P for 2021 and T for 2025, and stays a letter up to Z in 2031. insert
    // reports a repeated code through second, and the loop then draws another.
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (;;) {
      std::string code(1, static_cast<char>('P' + (year - 2021)));
      for (int i = 0; i < 9; ++i) code += kAlphabet[Between(0, 35)];
      if (usedCodes_.insert(code).second) return code;
    }
  }
  // A whole-shilling amount, sometimes with cents as Paybill statements carry them.
  double Amount(int low, int high) { return Between(low, high) + (Chance() < 0.1 ? Between(1, 99) / 100.0 : 0.0); }

 private:
  std::mt19937 rng_;
  // Shared by receipts and unmatched payments, so a code does not occur in both tables either.
  std::unordered_set<std::string> usedCodes_;
};

// Uses UTC, so the text does not depend on the machine's time zone. The result must fit 32 bytes
// with its null; the longest format used here makes 19 characters.
std::string Utc(std::time_t t, const char* format) {
  std::tm parts{};
  gmtime_r(&t, &parts);
  char text[32];
  std::strftime(text, sizeof text, format, &parts);
  return text;
}

int YearOf(std::time_t t) { return std::stoi(Utc(t, "%Y")); }

// Counts like spreadsheet columns: 0 is A, 25 is Z, 26 is AA and 27 is AB. Two letters last up to
// block 701, ZZ.
std::string BlockName(int block) {
  std::string name;
  if (block >= 26) name += static_cast<char>('A' + block / 26 - 1);
  name += static_cast<char>('A' + block % 26);
  return name;
}

// A unit as the later writers need it, kept in memory to spare them reading the table back.
// WriteBills changes reading; the other fields stay as WriteUnits set them.
struct TUnitRow {
  std::int64_t id;
  std::string code, category, tenant, phone;
  double rent, garbage, reading, deposit, balance;
  bool occupied;
};

// The sequence is padded to at least four digits and grows past them: 7 in 2021 gives
// RNT-2021-0007, and 12345 keeps all five digits.
std::string ReceiptNo(int year, std::int64_t sequence) {
  char text[40];
  std::snprintf(text, sizeof text, "RNT-%d-%04lld", year, static_cast<long long>(sequence));
  return text;
}

// Turns the error a write returns into an exception, so that no later step builds on rows that
// were not written.
void Check(const WriteError& error, const char* what) {
  if (error) throw std::runtime_error(std::string("Writing ") + what + " failed: " + *error);
}

// Draws all the units first and inserts them afterwards in a single WriteAll. The ids are set here
// as index plus one, so other tables can refer to them without asking the database.
std::vector<TUnitRow> WriteUnits(TZidiDB& db, TRowMaker& make, int count) {
  std::vector<TUnitRow> units;
  units.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    const TCategory& category = kCategories[static_cast<std::size_t>(make.Between(0, kCategories.size() - 1))];
    TUnitRow u;
    u.id = i + 1;
    // A block holds 100 units, ten to each hundred. Unit 37 gives 3 * 100 + 101 + 7, so A-408, and
    // unit 100 starts the next block as B-101.
    u.code = BlockName(i / 100) + "-" + std::to_string((i % 100) / 10 * 100 + 101 + i % 10);  // A-101 … A-1010
    u.category = category.name;
    // Moves the category's rent by -1000 to +2000 in steps of 500, so a Bedsitter costs 7500 to
    // 10500.
    u.rent = category.rent + 500 * make.Between(-2, 4);
    u.garbage = category.garbage;
    u.reading = make.Between(50, 2500) + make.Between(0, 9) / 10.0;
    // About one unit in ten is vacant. Its tenant and phone stay empty, which later writers must
    // allow for.
    u.occupied = make.Chance() < 0.9;
    if (u.occupied) {
      u.tenant = make.Name();
      u.phone = make.Phone();
      u.deposit = u.rent;
      double roll = make.Chance();
      // A positive balance is owed, as the bill message adds it to the amount due. About 55% owe
      // nothing, 15% are 100 to 2000 in credit and 30% owe 150 to 13500.
      u.balance = roll < 0.55 ? 0 : roll < 0.7 ? -make.Between(1, 20) * 100.0 : make.Between(1, 90) * 150.0;
    } else {
      u.deposit = 0;
      u.balance = 0;
    }
    units.push_back(std::move(u));
  }
  Check(db.WriteAll([&](TZidiWrite& w) {
          for (const TUnitRow& u : units)
            w.Execute(
                "INSERT INTO units (id, unit_code, unit_category, monthly_rent, garbage_fee, last_water_reading, "
                "tenant_name, tenant_phone, deposit_held, balance_kes, occupied, updated_at) VALUES (:id, :uc, "
                ":cat, :rnt, :grb, :mtr, :tnm, :tph, :dep, :bal, :occ, :ts);",
                {{"id", u.id},
                 {"uc", u.code},
                 {"cat", u.category},
                 {"rnt", u.rent},
                 {"grb", u.garbage},
                 {"mtr", u.reading},
                 {"tnm", u.tenant},
                 {"tph", u.phone},
                 {"dep", u.deposit},
                 {"bal", u.balance},
                 {"occ", std::int64_t{u.occupied ? 1 : 0}},
                 {"ts", std::string("2025-02-28 18:30")}});
        }),
        "units");
  return units;
}

// Bills go month by month over every unit, as the monthly billing run posts them, ending
// with the most recent month; readings only ever rise.
void WriteBills(TZidiDB& db, TRowMaker& make, std::vector<TUnitRow>& units, int count, double waterRate) {
  // The month count below divides by the number of units.
  if (units.empty()) return;
  // Rounded up, so a last month may cover only the first units. Five bills over two units make
  // three months: 2024-12 and 2025-01 in full, and 2025-02 for the first unit alone.
  const int months = (count + static_cast<int>(units.size()) - 1) / static_cast<int>(units.size());
  std::vector<double> reading(units.size());
  for (std::size_t i = 0; i < units.size(); ++i) reading[i] = units[i].reading;
  Check(db.WriteAll([&](TZidiWrite& w) {
          for (int b = 0; b < count; ++b) {
            std::size_t i = static_cast<std::size_t>(b) % units.size();
            // Counts months from year 0 with January as 0, so year ends need no special case.
            // 290000 bills over 2000 units span 145 months: the index starts at 24157, which is
            // 2013-02, and ends at 24301, which is 2025-02.
            int monthIndex = 2025 * 12 + 2 - months + b / static_cast<int>(units.size());  // last month 2025-02
            char month[16];
            std::snprintf(month, sizeof month, "%04d-%02d", monthIndex / 12, monthIndex % 12 + 1);
            double used = make.Between(0, 180) / 10.0;
            double prev = reading[i];
            // Rounding each time keeps binary fractions from piling up over many months, and the
            // next bill's previous reading is exactly this one's current reading.
            reading[i] = std::round((reading[i] + used) * 10) / 10;  // meters read to one decimal
            double water = used * waterRate;
            // A vacant unit is still billed for water, but not for rent or garbage.
            double rent = units[i].occupied ? units[i].rent : 0;
            double garbage = units[i].occupied ? units[i].garbage : 0;
            // The creation time falls on day 1 to 5 of the billed month. Minutes start at 10, so
            // they have two digits without padding.
            w.Execute(
                "INSERT INTO monthly_bills (unit_id, billing_month, prev_reading, curr_reading, water_units, "
                "water_kes, rent_kes, garbage_kes, total_bill_kes, created_at) VALUES (:uid, :bm, :prv, :cur, :wu, "
                ":wk, :rk, :gk, :tot, :ts);",
                {{"uid", units[i].id},
                 {"bm", std::string(month)},
                 {"prv", prev},
                 {"cur", reading[i]},
                 {"wu", used},
                 {"wk", water},
                 {"rk", rent},
                 {"gk", garbage},
                 {"tot", water + rent + garbage},
                 {"ts", std::string(month) + "-0" + std::to_string(make.Between(1, 5)) + " 09:" +
                            std::to_string(make.Between(10, 59)) + ":00"}});
          }
        }),
        "bills");
  // Carries the last readings back to the list and the table, so that a unit's meter agrees with
  // its newest bill and the messages written later quote the same figure.
  for (std::size_t i = 0; i < units.size(); ++i) units[i].reading = reading[i];
  Check(db.WriteAll([&](TZidiWrite& w) {
          for (const TUnitRow& u : units)
            w.Execute("UPDATE units SET last_water_reading = :r WHERE id = :id;", {{"r", u.reading}, {"id", u.id}});
        }),
        "meter readings");
}

// Receipts in time order over about fifty months. Most come through the Paybill with a
// confirmation code; cash and bank payments carry none (a NULL code).
void WriteReceipts(TZidiDB& db, TRowMaker& make, const std::vector<TUnitRow>& units, int count,
                   std::vector<std::string>& receiptNos) {
  // Points into units, which must not be resized while these pointers are in use. Vacant units
  // have no tenant to pay, so they get no receipts.
  std::vector<const TUnitRow*> occupied;
  for (const TUnitRow& u : units)
    if (u.occupied) occupied.push_back(&u);
  if (occupied.empty() || count <= 0) return;
  receiptNos.reserve(static_cast<std::size_t>(count));
  Check(db.WriteAll([&](TZidiWrite& w) {
          for (int r = 0; r < count; ++r) {
            std::int64_t id = r + 1;
            // Spreads the receipts evenly and adds up to ten minutes. With 960000 receipts the
            // step is 135 seconds, so close neighbours can swap places in time while their ids
            // still rise.
            std::time_t at = kHistoryStart + kHistorySpan * r / count + make.Between(0, 600);
            int year = YearOf(at);
            const TUnitRow& u = *occupied[static_cast<std::size_t>(make.Between(0, occupied.size() - 1))];
            // About 70% Paybill, 15% M-Pesa, 10% cash and 5% bank transfer.
            double roll = make.Chance();
            std::string mode = roll < 0.70 ? msg::kPaybillPaymentMode
                               : roll < 0.85 ? "M-Pesa"
                               : roll < 0.95 ? "Cash"
                                             : "Bank Transfer";
            sql::Value code = (mode == "Cash" || mode == "Bank Transfer") ? sql::Value(nullptr)
                                                                          : sql::Value(make.MpesaCode(year));
            // Four in five pay the full rent; the rest pay a multiple of 100 from 100 up to the
            // rent. The lowest rent is 7500, so that range is not empty.
            double rentPart = make.Chance() < 0.8 ? u.rent : make.Between(1, static_cast<int>(u.rent / 100)) * 100.0;
            double utility = make.Chance() < 0.7 ? make.Between(0, 30) * 50.0 + u.garbage : 0;
            double deposit = make.Chance() < 0.02 ? u.rent : 0;
            double total = rentPart + utility + deposit;
            // Drawn on its own, not worked out from the bills or earlier receipts, so balances do
            // not add up from row to row.
            double balanceAfter = make.Chance() < 0.6 ? 0 : make.Between(-20, 60) * 100.0;
            std::string notes = mode == msg::kPaybillPaymentMode && make.Chance() < 0.3
                                    ? msg::MatchedFromPaybillNote(u.code)
                                    : std::string();
            // The id serves as the sequence, so numbering runs on across the years and no two
            // receipts share a number.
            std::string receiptNo = ReceiptNo(year, id);
            w.Execute(
                "INSERT INTO rent_receipts (id, receipt_no, unit_id, tenant_name, payment_mode, mpesa_code, "
                "rent_paid_kes, utility_paid_kes, deposit_paid_kes, total_paid_kes, balance_after_kes, notes, "
                "created_at) VALUES (:id, :rno, :uid, :tnm, :pm, :mpc, :rk, :uk, :dk, :tot, :bal, :nt, :ts);",
                {{"id", id},
                 {"rno", receiptNo},
                 {"uid", u.id},
                 {"tnm", u.tenant},
                 {"pm", mode},
                 {"mpc", code},
                 {"rk", rentPart},
                 {"uk", utility},
                 {"dk", deposit},
                 {"tot", total},
                 {"bal", balanceAfter},
                 {"nt", notes},
                 {"ts", Utc(at, "%Y-%m-%d %H:%M:%S")}});
            // Moved only now, after the insert has used it.
            receiptNos.push_back(std::move(receiptNo));
          }
        }),
        "receipts");
}

// These payments fall in the last tenth of the history, 150 days, moving towards its end as i
// grows. With 3000 rows the step is 4320 seconds, plus up to twelve hours at random.
void WriteUnmatched(TZidiDB& db, TRowMaker& make, const std::vector<TUnitRow>& units,
                    const std::vector<std::string>& receiptNos, int count) {
  Check(db.WriteAll([&](TZidiWrite& w) {
          for (int i = 0; i < count; ++i) {
            std::time_t at =
                kHistoryStart + kHistorySpan - kHistorySpan / 10 * (count - i) / count + make.Between(0, 43199);
            // Without receipts there is no number to quote, so the rows then all stay open.
            bool matched = !receiptNos.empty() && make.Chance() < 0.35;
            double roll = make.Chance();
            // None of these hints equals a unit code: a bare word, a real code with an X added,
            // such as A-101X, or "HSE" with or without a number.
            std::string hint = roll < 0.4   ? "RENT"
                               : roll < 0.7 ? (units.empty() ? "HSE" : units[make.Between(0, units.size() - 1)].code + "X")
                                            : "HSE " + std::to_string(make.Between(1, 999));
            // A matched row quotes a receipt picked at random, so its amount, payer and code need
            // not agree with that receipt. An open row stores an empty text there.
            w.Execute(
                "INSERT INTO mpesa_unmatched (mpesa_code, sender_phone, sender_name, account_hint, amount_kes, "
                "tx_time, status, matched_receipt_no) VALUES (:c, :ph, :nm, :acc, :amt, :tm, :st, :rno);",
                {{"c", make.MpesaCode(YearOf(at))},
                 {"ph", make.Phone()},
                 {"nm", make.Name()},
                 {"acc", hint},
                 {"amt", make.Amount(500, 40000)},
                 {"tm", Utc(at, "%Y-%m-%d %H:%M:%S")},
                 {"st", std::string(matched ? "MATCHED" : "OPEN")},
                 {"rno", matched ? receiptNos[make.Between(0, receiptNos.size() - 1)] : std::string()}});
          }
        }),
        "unmatched Paybill rows");
}

void WriteOutbox(TZidiDB& db, TRowMaker& make, const std::vector<TUnitRow>& units,
                 const std::vector<std::string>& receiptNos, const std::string& propertyName, int count) {
  if (units.empty()) return;
  Check(db.WriteAll([&](TZidiWrite& w) {
          for (int i = 0; i < count; ++i) {
            const TUnitRow& u = units[make.Between(0, units.size() - 1)];
            // One message an hour, counted back from the end of the history, so the last is at
            // 2025-02-08 23:00. LL keeps the product in 64 bits; as an int it would overflow
            // beyond 596523 messages.
            std::time_t at = kHistoryStart + kHistorySpan - 3600LL * (count - i);
            bool receipt = !receiptNos.empty() && make.Chance() < 0.7;
            // A vacant unit has no tenant name, so the message uses one made from its code.
            std::string tenant = u.tenant.empty() ? msg::UnnamedTenant(u.code) : u.tenant;
            // The bill's sums are built from the same figures it lists. Rent 15000, water 975 and
            // garbage 300 make 16275, and the last sum adds the unit's balance to that.
            std::string body =
                receipt ? msg::ReceiptThankYouSms(propertyName, u.rent, "House", u.code,
                                                  receiptNos[make.Between(0, receiptNos.size() - 1)], 0, tenant)
                        : msg::BillStatementSms({propertyName, "House", u.code, Utc(at, "%Y-%m"), u.rent, 6.5, u.reading,
                                                 u.reading + 6.5, 975, "Garbage", u.garbage,
                                                 u.rent + 975 + u.garbage, u.rent + 975 + u.garbage + u.balance,
                                                 "Paybill 247247, Account: " + u.code});
            // The newest eighth is still queued: of 190000 messages, the last 23750. Fewer than
            // eight messages leave none queued. A vacant unit gets a newly drawn number for each
            // message.
            w.Execute(
                "INSERT INTO sms_outbox (recipient_phone, unit_code, message_body, category, status, created_at) "
                "VALUES (:ph, :uc, :msg, :cat, :st, :ts);",
                {{"ph", u.phone.empty() ? make.Phone() : u.phone},
                 {"uc", u.code},
                 {"msg", body},
                 {"cat", std::string(receipt ? "RECEIPT" : "BILL")},
                 {"st", std::string(i >= count - count / 8 ? "QUEUED" : "SENT")},
                 {"ts", Utc(at, "%Y-%m-%d %H:%M:%S")}});
          }
        }),
        "outbox messages");
}

void WriteExpenses(TZidiDB& db, TRowMaker& make, const std::vector<TUnitRow>& units, int count) {
  Check(db.WriteAll([&](TZidiWrite& w) {
          for (int i = 0; i < count; ++i) {
            // Picks any whole hour of the 1500 days, so expenses are not inserted in date order.
            std::time_t at = kHistoryStart + make.Between(0, static_cast<int>(kHistorySpan / 3600)) * 3600LL;
            // About two in five belong to a unit; the others store an empty house code.
            bool forUnit = !units.empty() && make.Chance() < 0.4;
            w.Execute(
                "INSERT INTO zidi_expenses (expense_date, category, house_code, payee, amount_kes, payment_mode, "
                "notes) VALUES (:d, :cat, :hc, :pay, :amt, :pm, :nt);",
                {{"d", Utc(at, "%Y-%m-%d")},
                 {"cat", std::string(make.Pick(kExpenseCategories))},
                 {"hc", forUnit ? units[make.Between(0, units.size() - 1)].code : std::string()},
                 {"pay", std::string(make.Pick(kPayees))},
                 {"amt", make.Amount(300, 60000)},
                 {"pm", std::string(make.Pick(kExpenseModes))},
                 {"nt", make.Chance() < 0.5 ? std::string() : "Invoice " + std::to_string(make.Between(1000, 99999))}});
          }
        }),
        "expenses");
}

// Each row stands alone: it draws a new tenant name instead of the unit's own and leaves the
// unit's deposit and balance as they were.
void WriteSettlements(TZidiDB& db, TRowMaker& make, const std::vector<TUnitRow>& units, int count) {
  if (units.empty()) return;
  Check(db.WriteAll([&](TZidiWrite& w) {
          for (int i = 0; i < count; ++i) {
            const TUnitRow& u = units[make.Between(0, units.size() - 1)];
            std::time_t at = kHistoryStart + make.Between(0, static_cast<int>(kHistorySpan / 86400)) * 86400LL;
            // The rent stands for the deposit because a vacant unit's own deposit is 0, which
            // would leave nothing to settle.
            double deposit = u.rent;
            double arrears = make.Chance() < 0.4 ? make.Between(1, 40) * 250.0 : 0;
            double repairs = make.Chance() < 0.5 ? make.Between(1, 20) * 200.0 : 0;
            double net = deposit - arrears - repairs;
            // Deductions can reach 10000 and 4000, more than the lowest deposit of 7500. The
            // refund then stops at 0, while both deductions are stored in full.
            if (net < 0) net = 0;
            w.Execute(
                "INSERT INTO deposit_settlements (settle_date, unit_id, house_code, tenant_name, deposit_held_kes, "
                "arrears_deducted_kes, repair_deducted_kes, net_refund_kes, notes) VALUES (:d, :uid, :hc, :tn, :dep, "
                ":arr, :rep, :net, :nt);",
                {{"d", Utc(at, "%Y-%m-%d")},
                 {"uid", u.id},
                 {"hc", u.code},
                 {"tn", make.Name()},
                 {"dep", deposit},
                 {"arr", arrears},
                 {"rep", repairs},
                 {"net", net},
                 {"nt", std::string(repairs > 0 ? "Repainting and broken window" : "")}});
          }
        }),
        "deposit settlements");
}

}  // namespace

void GenerateLargeProperty(const std::string& databasePath, const TLargePropertySize& size, std::uint32_t seed) {
  // The side files must go with the database, or SQLite could find an old write-ahead log beside
  // the new file. Removing a file that does not exist is no error.
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(databasePath + suffix);
  TZidiDB db(databasePath);
  // Starts from the loaded settings, so that fields not set below keep their values, among them
  // the water rate the bills use.
  TPropertySettings profile = db.LoadSettings();
  profile.propertyName = "Kilimani Heights Apartments";
  profile.tagline = "Safe, Clean & Family Friendly Living";
  profile.locationLine = "Argwings Kodhek Road, Kilimani, Nairobi";
  profile.phoneEmail = "0722 000 111 | office@kilimaniheights.co.ke";
  profile.landlordKraPin = "A012345678Z";
  profile.paybillDetails = "Paybill 247247, Account: House Number";
  std::string error;
  if (!db.SaveSettings(profile, error)) throw std::runtime_error("Saving the profile failed: " + error);

  TRowMaker make(seed);
  std::vector<TUnitRow> units = WriteUnits(db, make, size.units);
  WriteBills(db, make, units, size.bills, profile.waterRate);
  // Stays empty when no receipts are written; the two writers after that check for it before
  // picking a number.
  std::vector<std::string> receiptNos;
  WriteReceipts(db, make, units, size.receipts, receiptNos);
  WriteUnmatched(db, make, units, receiptNos, size.unmatched);
  WriteOutbox(db, make, units, receiptNos, profile.propertyName, size.outbox);
  WriteExpenses(db, make, units, size.expenses);
  WriteSettlements(db, make, units, size.settlements);
}

}  // namespace kodiva::bench
