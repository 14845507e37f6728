#pragma once
// The one normal form of a house or unit code: stored codes, Paybill account numbers,
// expense and settlement house codes are all compared in it.

#include <string>
#include <string_view>

namespace kodiva {

// Upper case, without a leading "HSE ", "HOUSE " or "UNIT " and without spaces; empty when nothing is left.
std::string NormalizeUnitCode(std::string_view code);

}  // namespace kodiva
