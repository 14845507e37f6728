#pragma once
// The business profile (the business's own details, as the interface records them) and
// the customer list kept for quick recall. Neither is used by the ledger.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "api/routers.h"

namespace kodiva {

using ordered_json = nlohmann::ordered_json;
class TKestroManager;

// GET: the stored profile. POST: every posted member stored as trimmed text (anything
// but a text becomes empty text); members not posted keep their value.
SuiteReply HandleBusinessProfile(TKestroManager& manager, const std::string& method, const ordered_json& body);
// GET lists, DELETE (or "action":"delete") removes by id, any other method saves one
// customer at the front of the list.
SuiteReply HandleCustomers(TKestroManager& manager, const std::string& method, const std::string& query,
                           const ordered_json& body);

// "CUST-" and the local time to the millisecond as 17 digits.
std::string NewCustomerId(std::int64_t unixMilliseconds);

}  // namespace kodiva
