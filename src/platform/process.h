#pragma once
// Runs another program and captures what it prints: the one way this program starts
// outside tools (the browser opener, notifiers, and later printers and pickers).

#include <string>
#include <vector>

namespace kodiva {

struct ProcessResult {
  bool started = false;
  bool timedOut = false;
  int exitCode = -1;
  std::string output;  // stdout and stderr together

  bool Succeeded() const { return started && !timedOut && exitCode == 0; }
};

// argv[0] is looked up on PATH; no shell is involved. The program runs in a process group
// of its own, and the whole group is killed when it runs past timeoutMs (0 or less: no limit).
ProcessResult RunProcessCapture(const std::vector<std::string>& argv, int timeoutMs);

// Starts a program and does not wait for it (a browser opener outlives the request).
// True once the program has been executed; false when it cannot be found or started.
bool LaunchDetached(const std::vector<std::string>& argv);

}  // namespace kodiva
