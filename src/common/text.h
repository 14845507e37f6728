#pragma once
// Locale-independent text helpers.

#include <string>
#include <string_view>

namespace kodiva {

std::string Trim(std::string_view text);
// The same text as Trim, as a view into the one given.
std::string_view TrimmedView(std::string_view text);
// Whether Trim would leave nothing, without copying the text.
bool IsBlank(std::string_view text);
std::string ToLower(std::string_view text);  // ASCII letters only
std::string ToUpper(std::string_view text);  // ASCII letters only
// Whether two texts are the same but for the case of ASCII letters.
bool EqualsNoCase(std::string_view a, std::string_view b);
// Whether word appears in text, the case of ASCII letters aside.
bool ContainsNoCase(std::string_view text, std::string_view word);
// &, <, > and " as entities, and the apostrophe too when asked (XML attributes in either quote).
std::string EscapeMarkup(std::string_view text, bool apostrophe);

}  // namespace kodiva
