/*
 * Checks the form of identifiers and reads bounded text members out of a JSON body. The predicates
 * only answer yes or no; RequireForm turns a no into a TInvalidInput that names the field, and
 * TFieldReader throws the same type by itself. Characters are compared with ASCII ranges, so the
 * locale has no effect and a non-ASCII letter fails each identifier check.
 */
#include "suite_server/field_rules.h"

#include "common/text.h"
#include "suite_server/messages.h"

namespace kodiva::suite_host {

namespace {

bool IsLowerOrDigit(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

// The first character must be a letter or digit whatever extra holds, so IsOsName accepts
// "linux-x64" but refuses "..".
bool IsName(std::string_view text, std::size_t maxLength, std::string_view extra) {
  if (text.empty() || text.size() > maxLength || !IsLowerOrDigit(text.front())) return false;
  for (char c : text)
    if (!IsLowerOrDigit(c) && extra.find(c) == std::string_view::npos) return false;
  return true;
}

}  // namespace

bool IsAppSlug(std::string_view text) { return IsName(text, 64, "-_"); }

bool IsOsName(std::string_view text) { return IsName(text, 32, ".-_"); }

bool IsVersionText(std::string_view text) {
  if (text.empty() || text.size() > 32) return false;
  if (text.front() == 'v' || text.front() == 'V') text.remove_prefix(1);
  int numbers = 0;
  // Each round takes the text up to the next dot. "1.2.0" passes in three rounds; "1..2", "1." and
  // a lone "v" each leave an empty number and are refused.
  while (true) {
    std::size_t dot = text.find('.');
    std::string_view number = text.substr(0, dot);
    if (number.empty() || number.size() > 9) return false;
    for (char c : number)
      if (c < '0' || c > '9') return false;
    if (++numbers > 4) return false;
    if (dot == std::string_view::npos) return true;
    text.remove_prefix(dot + 1);
  }
}

bool IsRoomCode(std::string_view text) {
  if (text.size() < 4 || text.size() > 64) return false;
  for (char c : text)
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_')) return false;
  return true;
}

bool IsLowerHex(std::string_view text, std::size_t length) {
  if (text.size() != length) return false;
  for (char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

void RequireForm(const std::string& field, const std::string& value, bool (*isValid)(std::string_view),
                 const char* form) {
  if (!isValid(value)) throw TInvalidInput(msg::FieldInvalid(field, form));
}

std::string TFieldReader::Text(const std::string& key, std::size_t maxLength) const {
  auto it = object_.find(key);
  // An explicit null counts as missing, not as a wrong type.
  if (it == object_.end() || it->is_null()) return {};
  if (!it->is_string()) throw TInvalidInput(msg::FieldNotText(key));
  std::string value = Trim(it->get<std::string>());
  // The length is measured after trimming, so surrounding blanks do not count against the limit.
  if (value.size() > maxLength) throw TInvalidInput(msg::FieldTooLong(key, maxLength));
  return value;
}

std::string TFieldReader::RequiredText(const std::string& key, std::size_t maxLength) const {
  std::string value = Text(key, maxLength);
  if (value.empty()) throw TInvalidInput(msg::FieldRequired(key));
  return value;
}

}  // namespace kodiva::suite_host
