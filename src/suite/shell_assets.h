#pragma once
// The suite's shell assets: the application icon, the shared mobile style sheet and the
// shell script, read from the application's ui folder (then from a shared "common"
// folder beside the application), each with its own answer when missing.

#include <optional>
#include <string>
#include <string_view>

#include "api/routers.h"

namespace kodiva {

// The reply for a GET of one of the asset paths, read from the interface folder uiDir (ending
// in "/"); nothing for any other path.
std::optional<SuiteReply> ServeShellAsset(const std::string& path, const std::string& uiDir);

// Text as lines joined by CR LF, with a CR LF after the last line (none for empty text).
std::string AsCrLfLines(std::string_view text);

}  // namespace kodiva
