#include "suite/updates/update_script.h"

#include "platform/atomic_file.h"

namespace kodiva {

namespace {
constexpr mode_t kScriptMode = 0700;
}  // namespace

std::string ShellQuote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'')
      quoted += "'\\''";
    else
      quoted += c;
  }
  return quoted + "'";
}

// The executable is copied, not moved, to the backup: if the download cannot be moved into
// place, the old program is still where it was and starts as before.
std::string UpdateScriptText(const TUpdateTarget& target, const std::string& downloaded) {
  const std::string exe = ShellQuote(target.executable);
  const std::string fresh = ShellQuote(downloaded);
  std::string start = exe;
  for (const std::string& argument : target.arguments) start += " " + ShellQuote(argument);
  return "#!/bin/sh\n"
         "sleep 2\n"
         "cp -p " + exe + " " + ShellQuote(target.executable + ".bak") + " >/dev/null 2>&1\n"
         "chmod 755 " + fresh + " && mv -f " + fresh + " " + exe + " >/dev/null 2>&1\n" +
         start + " </dev/null >/dev/null 2>&1 &\n"
         "rm -f -- \"$0\"\n";
}

std::string WriteUpdateScript(const std::string& updatesFolder, const TUpdateTarget& target,
                              const std::string& downloaded) {
  std::string path = updatesFolder + "/" + kUpdateScriptName;
  WriteFileAtomically(path, UpdateScriptText(target, downloaded), kScriptMode);
  return path;
}

}  // namespace kodiva
