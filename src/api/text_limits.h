#pragma once
// How long the texts a ledger request may carry are. A name, code or note beyond its limit is
// refused before any operation runs, so no stored text can make a document or the state
// document slow for everyone.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace kodiva {

inline constexpr std::size_t kNameLimit = 120;
inline constexpr std::size_t kCodeLimit = 40;
inline constexpr std::size_t kNoteLimit = 500;

// The refusal sentence for the first text value of the request object that is longer (in
// characters) than its key allows; nothing when every text fits or the key has no limit.
std::optional<std::string> OverlongText(const nlohmann::ordered_json& body);

}  // namespace kodiva
