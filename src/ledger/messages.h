#pragma once
// Every sentence the ledger says to the user, in one place.

namespace kodiva::msg {

inline constexpr const char* kPropertyNameRequired = "Please enter the property, plot, or apartment name.";

}  // namespace kodiva::msg
