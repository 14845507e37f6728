#pragma once
// The suite's data files: JSON documents read leniently and written whole, atomically.

#include <sys/types.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <string>

namespace kodiva {

using ordered_json = nlohmann::ordered_json;

enum class JsonRoot { Object, Array };

// The file's root when it exists, parses and has the expected kind; otherwise the
// default. Never writes: a default lives in memory until its owner saves.
ordered_json LoadJsonStore(const std::string& path, JsonRoot root, const std::function<ordered_json()>& makeDefault);

// Two-space indented JSON, one member or element per line, every line ending in CR LF
// (the last one too).
std::string JsonStoreText(const ordered_json& value);

// Replaces the file atomically with JsonStoreText(value), with exactly the given
// permission bits. Throws when it cannot.
void SaveJsonStore(const std::string& path, const ordered_json& value, mode_t mode);

}  // namespace kodiva
