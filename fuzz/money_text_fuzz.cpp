// The ledger's written numbers and normal forms: any double (NaN, infinities, huge and
// tiny values included), any integer and any text.
#include <cstddef>
#include <cstdint>
#include <string>

#include <fuzzer/FuzzedDataProvider.h>

#include "documents/number_text.h"
#include "ledger/codes.h"
#include "ledger/money.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  double amount = input.ConsumeFloatingPoint<double>();
  (void)kodiva::FormatKES(amount);
  (void)kodiva::AmountInWords(amount);
  (void)kodiva::FormatOneDecimal(amount);
  (void)kodiva::AmountText(amount);
  (void)kodiva::FixedDecimals(amount, input.ConsumeIntegralInRange(0, 6));
  (void)kodiva::NumberWords(input.ConsumeIntegral<int>());
  std::string text = input.ConsumeRemainingBytesAsString();
  (void)kodiva::NormalizePhone(text);
  (void)kodiva::NormalizeUnitCode(text);
  return 0;
}
