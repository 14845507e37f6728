#pragma once
// Switches the process to a locale whose decimal separator is a comma, for the scope of a test.

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "support/temp_dir.h"

namespace kodiva::testing {

// Switches the process to a locale whose decimal separator is a comma, building one with
// localedef when the machine has none installed; restores everything at scope end.
class CommaDecimalLocale {
 public:
  CommaDecimalLocale() {
    const char* current = std::setlocale(LC_ALL, nullptr);
    saved_ = current ? current : "C";
    if (const char* path = std::getenv("LOCPATH")) savedLocPath_ = path;
    active_ = TrySwitch();
    if (!active_) {
      std::string command = "localedef -i de_DE -f UTF-8 '" + (folder_ / "de_DE.UTF-8") + "' >/dev/null 2>&1";
      if (std::system(command.c_str()) != -1) {
        setenv("LOCPATH", folder_.Path().c_str(), 1);
        active_ = TrySwitch();
      }
    }
  }
  ~CommaDecimalLocale() {
    std::setlocale(LC_ALL, saved_.c_str());
    if (savedLocPath_) setenv("LOCPATH", savedLocPath_->c_str(), 1);
    else unsetenv("LOCPATH");
  }
  bool Active() const { return active_; }

 private:
  bool TrySwitch() {
    for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8", "sw_KE.UTF-8"}) {
      if (!std::setlocale(LC_ALL, name)) continue;
      char probe[16];
      std::snprintf(probe, sizeof probe, "%.1f", 1.5);
      if (std::string(probe) == "1,5") return true;
    }
    std::setlocale(LC_ALL, saved_.c_str());
    return false;
  }

  TempDir folder_;
  std::string saved_;
  std::optional<std::string> savedLocPath_;
  bool active_ = false;
};

}  // namespace kodiva::testing
