#pragma once
// Sentences the ledger API says to the user on its own, before any ledger operation runs.

#include <cstddef>
#include <string>

namespace kodiva::msg {

inline std::string TextTooLong(const std::string& what, std::size_t limit) {
  return "Please shorten the " + what + " to at most " + std::to_string(limit) + " characters.";
}

}  // namespace kodiva::msg
