#pragma once
// What the suite server accepts as input: identifiers by their form, texts by type and length.
// A refused input throws TInvalidInput with the sentence and status the caller gets back.

#include <cstddef>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kodiva::suite_host {

class TInvalidInput : public std::runtime_error {
 public:
  explicit TInvalidInput(const std::string& message, int status = 422) : std::runtime_error(message), status_(status) {}
  int Status() const { return status_; }

 private:
  int status_;
};

bool IsAppSlug(std::string_view text);    // [a-z0-9][a-z0-9_-]{0,63}
bool IsOsName(std::string_view text);     // [a-z0-9][a-z0-9._-]{0,31}
bool IsVersionText(std::string_view text);  // an optional "v", then 1 to 4 dot-separated numbers, at most 32 characters
bool IsRoomCode(std::string_view text);     // [A-Z0-9_-]{4,64}
bool IsLowerHex(std::string_view text, std::size_t length);  // exactly length characters of [0-9a-f]

// Throws TInvalidInput naming field and the form expected unless the check holds.
void RequireForm(const std::string& field, const std::string& value, bool (*isValid)(std::string_view),
                 const char* form);

// A request body's text members. A missing member reads as empty text; a member of another
// JSON type, or longer than its limit (in bytes), is refused.
class TFieldReader {
 public:
  explicit TFieldReader(const nlohmann::ordered_json& object) : object_(object) {}
  std::string Text(const std::string& key, std::size_t maxLength) const;
  // As Text, and refused when empty after trimming.
  std::string RequiredText(const std::string& key, std::size_t maxLength) const;

 private:
  const nlohmann::ordered_json& object_;
};

}  // namespace kodiva::suite_host
