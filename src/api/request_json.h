#pragma once
// A request's JSON body, parsed into the document the JSON library would give, but faster on
// long strings and with each string moved into the document instead of copied: an uploaded
// statement is one string of megabytes.

#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

namespace kodiva {

using ordered_json = nlohmann::ordered_json;

// The body's value when it is well-formed JSON; nothing otherwise.
std::optional<ordered_json> ParseRequestJson(std::string_view body);

}  // namespace kodiva
