#pragma once
// The small HTML and SVG pieces shared by the receipts and the reports: escaping, the
// property's logo or crest, the round office stamp and the receipt number's bar pattern.

#include <string>
#include <string_view>

#include "ledger/ledger_types.h"

namespace kodiva {

inline constexpr const char* kDefaultBrandColor = "#1d4ed8";

// Escapes & < > and the double quote; the apostrophe is left alone.
std::string HtmlEscape(std::string_view text);

// The profile's brand colour trimmed, or the default blue when none is set (not escaped).
std::string BrandColor(const TPropertySettings& profile);

// The uploaded logo as an img of size x size pixels, or the built-in house crest.
std::string LogoHtml(const TPropertySettings& profile, int size);

// The round OFFICIAL / RECEIVED stamp: property name along the top, "MANAGEMENT * date"
// along the bottom (the first 10 characters of dateText, i.e. "yyyy-mm-dd").
std::string StampSvg(const TPropertySettings& profile, std::string_view dateText);

// Two dark bars per byte of the text; the same text always gives the same pattern.
std::string BarcodeSvg(std::string_view text);

}  // namespace kodiva
