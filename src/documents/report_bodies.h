#pragma once
// The bodies of the official reports, each read straight from the ledger.

#include <cstdint>
#include <string>

#include "ledger/ledger_types.h"
#include "ledger/zidi_db.h"

namespace kodiva {

inline constexpr const char* kMriScheduleKind = "mrischedule";

struct TReportContext {
  TZidiDB& db;
  const TPropertySettings& profile;
  const TPortfolioSummary& summary;
  std::string brand;  // escaped, ready for a style attribute
};

std::string RentRollBody(const TReportContext& context);
std::string WaterScheduleBody(const TReportContext& context);
// unitId must already be at least 1.
std::string TenantStatementBody(const TReportContext& context, std::int32_t unitId);
std::string ExpensesBody(const TReportContext& context);
std::string MriSummaryBody(const TReportContext& context);
// The monthly MRI filing schedule of one year (mri_schedule_body.cpp).
std::string MriScheduleBody(const TReportContext& context, int year);

}  // namespace kodiva
