#pragma once
// The property profile's JSON form.

#include <nlohmann/json.hpp>

#include "ledger/ledger_types.h"

namespace kodiva {

using ordered_json = nlohmann::ordered_json;

ordered_json SettingsToJson(const TPropertySettings& settings);

}  // namespace kodiva
