/*
 * Turns a few fixed paths into replies from files on disk, read anew at each request, so an edited
 * file shows without a restart. A path it does not know gives nothing, which lets the router go
 * on. Text assets leave with CR LF line ends whatever the file has; the icon's bytes go out
 * untouched.
 */
#include "suite/shell_assets.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "suite/messages.h"

namespace kodiva {

namespace {

std::optional<std::string> ReadFile(const std::string& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
  std::ifstream file(path, std::ios::binary);
  std::ostringstream content;
  // An empty file counts as missing, since inserting a buffer that yields no characters fails the
  // stream.
  if (!file || !(content << file.rdbuf())) return std::nullopt;
  return content.str();
}

// The interface folder first, then the "common" folder beside the application folder.
std::optional<std::string> ReadFirst(const std::string& uiDir, const std::string& name) {
  if (auto text = ReadFile(uiDir + name)) return text;
  // Lexically, since the interface folder itself may be missing.
  std::filesystem::path appFolder = std::filesystem::path(uiDir).parent_path().parent_path();
  // With uiDir "/opt/app/ui/" this reads name from "/opt/common"; the first parent_path only drops
  // the final "/".
  return ReadFile((appFolder / ".." / "common" / name).string());
}

SuiteReply TextAsset(const std::string& uiDir, const std::string& name, const char* contentType,
                     const char* whenMissing) {
  std::optional<std::string> text = ReadFirst(uiDir, name);
  // A missing file still gives 200 and the same content type, with whenMissing as the text.
  return SuiteReply{contentType, text ? AsCrLfLines(*text) : std::string(whenMissing), 200, {}};
}

}  // namespace

std::string AsCrLfLines(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 32 + 2);
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    out.append(text.substr(start, end - start));
    out += "\r\n";
    // Takes the pair as one break; otherwise "a", CR LF, "b" would get an empty line in between.
    if (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n') ++end;
    start = end + 1;
  }
  return out;
}

std::optional<SuiteReply> ServeShellAsset(const std::string& path, const std::string& uiDir) {
  if (path == "/favicon.ico" || path == "/app-icon.png") {
    if (auto icon = ReadFile(uiDir + "app-icon.png")) return SuiteReply{"image/png", std::move(*icon), 200, {}};
    if (path == "/favicon.ico") return SuiteReply{"text/plain", "", 404, {}};
    return SuiteReply{"image/svg+xml", suite_msg::kBuiltInIcon, 200, {}};
  }
  if (path == "/kestro-mobile-first.css")
    return TextAsset(uiDir, "kestro-mobile-first.css", "text/css; charset=utf-8", suite_msg::kMobileCssMissing);
  if (path == "/kestro-shell.js")
    return TextAsset(uiDir, "kestro-shell.js", "application/javascript; charset=utf-8",
                     suite_msg::kShellScriptMissing);
  return std::nullopt;
}

}  // namespace kodiva
