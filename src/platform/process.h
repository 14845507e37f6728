#pragma once
// Runs another program and captures what it prints: the one way this program starts
// outside tools (the browser opener, and later notifiers, printers and pickers).

#include <string>
#include <vector>

namespace kodiva {

struct ProcessResult {
  bool started = false;
  bool timedOut = false;
  int exitCode = -1;
  std::string output;  // stdout and stderr together
};

// argv[0] is looked up on PATH. The program is killed when it runs past timeoutMs.
ProcessResult RunProcessCapture(const std::vector<std::string>& argv, int timeoutMs);

}  // namespace kodiva
