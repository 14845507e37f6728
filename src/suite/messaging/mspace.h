#pragma once
// Sending through the Mspace bulk SMS gateway, in its GET, XML and JSON request styles.

#include <string>

#include "api/routers.h"
#include "suite/json_store.h"

namespace kodiva {

class TKestroManager;

// recipients: one number or several separated by commas, passed to the gateway unchanged.
// The request body's Mspace credentials win over the stored ones.
SuiteReply SendViaMspace(TKestroManager& manager, const ordered_json& body, const ordered_json& integrations,
                         const std::string& recipients, const std::string& message);

// The first count characters of UTF-8 text (a character is never cut in half).
std::string FirstCharacters(const std::string& text, std::size_t count);

}  // namespace kodiva
