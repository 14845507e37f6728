#pragma once
// The rent-only M-Pesa receipt the receipt document tests start from.

#include "ledger/ledger_types.h"

namespace kodiva::testing {

inline TRentReceiptRecord SampleReceipt() {
  TRentReceiptRecord receipt;
  receipt.receipt_no = "RCT-20250305-0001";
  receipt.created_at = "2025-03-05 14:30:12";
  receipt.unit_code = "A1";
  receipt.tenant_name = "Jane Wanjiru";
  receipt.payment_mode = "M-Pesa";
  receipt.mpesa_code = "SC12AB34CD";
  receipt.rent_paid_kes = 10000;
  receipt.total_paid_kes = 10000;
  return receipt;
}

}  // namespace kodiva::testing
