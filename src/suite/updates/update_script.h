#pragma once
// The script that swaps in a downloaded update once Kodiva has stopped.

#include <string>
#include <vector>

namespace kodiva {

// The program an update replaces, and how to start it again afterwards.
struct TUpdateTarget {
  std::string executable;              // full path of the running executable
  std::vector<std::string> arguments;  // its command-line arguments, without the program name
  bool installedFromPackage = false;   // the package manager owns the executable: never replace it
};

inline constexpr const char* kUpdateScriptName = "apply_update.sh";

// The six lines for /bin/sh: wait about two seconds; keep a copy of the executable as
// executable + ".bak"; give the download its run bit and move it over the executable;
// start the executable detached with the same arguments; remove the script. Every path
// and argument is single-quoted, so spaces, quotes and "$" reach the commands unchanged.
std::string UpdateScriptText(const TUpdateTarget& target, const std::string& downloaded);

// Writes updatesFolder + "/apply_update.sh" (replacing any earlier one) and returns its path.
// Throws when it cannot.
std::string WriteUpdateScript(const std::string& updatesFolder, const TUpdateTarget& target,
                              const std::string& downloaded);

// The text as one /bin/sh word: single-quoted, with each "'" written as '\''.
std::string ShellQuote(const std::string& text);

}  // namespace kodiva
