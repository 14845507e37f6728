// A Paybill statement file's text: split into lines and fields, every field read as an
// amount and split between rent and utility, the way the import reads a statement.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "ledger/codes.h"
#include "ledger/paybill_csv.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const auto& line : kodiva::SplitStatementLines(text)) {
    if (line.find_first_of("\r\n") != std::string::npos) std::abort();
    for (const auto& field : kodiva::SplitCsvFields(line)) {
      double amount = kodiva::ParsePaybillAmount(field);
      if (!std::isfinite(amount)) std::abort();
      auto split = kodiva::SplitPaybillAmount(amount, 5000);
      if (!std::isfinite(split.rentPart) || !std::isfinite(split.utilityPart)) std::abort();
      (void)kodiva::NormalizeUnitCode(field);
    }
  }
  return 0;
}
