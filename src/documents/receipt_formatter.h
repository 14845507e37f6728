#pragma once
// TReceiptFormatter: every document the property hands out. The receipts and the small
// building blocks are pure functions of records and the profile (included below); this
// class adds the documents that read the ledger: the official reports, their printable
// page and the receipts register.

#include <cstdint>
#include <string>

#include "documents/html_blocks.h"
#include "documents/official_receipt.h"
#include "documents/text_layout.h"
#include "documents/thermal_receipt.h"
#include "ledger/zidi_db.h"

namespace kodiva {

class TReceiptFormatter {
 public:
  explicit TReceiptFormatter(TZidiDB& db) : db_(db) {}

  // One of "rentroll", "water", "unit" (tenant statement of unitId), "expenses", "mrischedule"
  // (the MRI filing schedule of year; the current year when year is outside 2000..9999); any
  // other kind gives the landlord's MRI summary. Database errors propagate.
  std::string BuildReportHtml(const std::string& kind, std::int32_t unitId, std::int32_t year = 0);
  // The same, from a profile and summary the caller has just read, so they are not read twice.
  std::string BuildReportHtml(const std::string& kind, std::int32_t unitId, const TPropertySettings& profile,
                              const TPortfolioSummary& summary, std::int32_t year = 0);

  // The report as a complete A4 page at path (folders created, any old file replaced).
  // Returns true; folder, file and database errors propagate.
  bool ExportReportFile(const std::string& kind, const std::string& path, std::int32_t unitId,
                        std::int32_t year = 0);

  // Every receipt, newest first, as CSV at path. Returns true; errors propagate.
  bool ExportReceiptsRegister(const std::string& path);

 private:
  TZidiDB& db_;
};

}  // namespace kodiva
