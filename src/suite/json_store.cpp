/*
 * Turns a JSON file into an in-memory value and back into CR LF text; loading answers a missing,
 * unreadable or malformed file with the caller's default instead of an error.
 */
#include "suite/json_store.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/atomic_file.h"

namespace kodiva {

ordered_json LoadJsonStore(const std::string& path, JsonRoot root, const std::function<ordered_json()>& makeDefault) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return makeDefault();
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  // Inserting an empty file's buffer copies no characters and sets failbit, so a zero-byte file
  // takes the default too.
  if (!file || !(text << file.rdbuf())) return makeDefault();
  // With exceptions off, bad JSON gives a discarded value, which is neither object nor array and
  // so fails the kind check below.
  ordered_json value = ordered_json::parse(text.str(), nullptr, false);
  bool expected = root == JsonRoot::Object ? value.is_object() : value.is_array();
  return expected ? value : makeDefault();
}

std::string JsonStoreText(const ordered_json& value) {
  // The writer breaks lines only between members; line breaks inside strings are escaped.
  std::string compact = value.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
  std::string text;
  text.reserve(compact.size() + compact.size() / 16 + 2);
  for (char c : compact) {
    if (c == '\n') text += '\r';
    text += c;
  }
  text += "\r\n";
  return text;
}

void SaveJsonStore(const std::string& path, const ordered_json& value, mode_t mode) {
  WriteFileAtomically(path, JsonStoreText(value), mode);
}

}  // namespace kodiva
