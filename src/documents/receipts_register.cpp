#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "documents/number_text.h"
#include "documents/receipt_formatter.h"

namespace kodiva {

namespace {

constexpr const char* kRegisterHeader =
    "ReceiptNo,DateTime,UnitCode,TenantName,PaymentMethod,MpesaCode,RentPaidKES,WaterGarbageKES,DepositPaidKES,"
    "TotalPaidKES,BalanceAfterKES";

// The tenant name is the one quoted field; a quote inside it is doubled so the field
// cannot end early and spill into the next columns.
std::string QuotedField(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

// "%.2f" with a point whatever the locale; no thousands separator.
std::string Money(double amount) { return FixedDecimals(amount, 2); }

}  // namespace

bool TReceiptFormatter::ExportReceiptsRegister(const std::string& path) {
  std::filesystem::path target = std::filesystem::absolute(path);
  std::filesystem::create_directories(target.parent_path());

  std::vector<std::string> lines{kRegisterHeader};
  for (TZidiQuery q = db_.NewQuery(
           "SELECT r.*, u.unit_code FROM rent_receipts r JOIN units u ON u.id=r.unit_id ORDER BY r.id DESC;");
       !q.Eof(); q.Next()) {
    lines.push_back(q.Text("receipt_no") + "," + q.Text("created_at") + "," + q.Text("unit_code") + "," +
                    QuotedField(q.Text("tenant_name")) + "," + q.Text("payment_mode") + "," + q.Text("mpesa_code") +
                    "," + Money(q.Real("rent_paid_kes")) + "," + Money(q.Real("utility_paid_kes")) + "," +
                    Money(q.Real("deposit_paid_kes")) + "," + Money(q.Real("total_paid_kes")) + "," +
                    Money(q.Real("balance_after_kes")));
  }

  std::ofstream file(target, std::ios::binary | std::ios::trunc);
  if (!file) throw std::runtime_error("Cannot write " + target.string());
  for (const std::string& line : lines) file << line << '\n';
  file.close();
  if (!file) throw std::runtime_error("Cannot write " + target.string());
  return true;
}

}  // namespace kodiva
