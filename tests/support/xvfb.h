#pragma once
// A private X display for window tests: Xvfb picks a free display number itself
// (-displayfd), so tests running side by side never share or race for one.

#include <signal.h>

#include <string>

#include "support/child_process.h"

namespace kodiva::testing {

class Xvfb {
 public:
  Xvfb() : server_({"/usr/bin/Xvfb", "-displayfd", "1", "-screen", "0", "1400x900x24", "-nolisten", "tcp"}) {
    if (auto number = server_.ReadLine()) display_ = ":" + *number;
  }
  ~Xvfb() {
    server_.Signal(SIGTERM);  // a clean stop removes its lock file and socket
    server_.Wait();
  }
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;

  // ":N", or empty when the server did not start.
  const std::string& Display() const { return display_; }

 private:
  ChildProcess server_;
  std::string display_;
};

}  // namespace kodiva::testing
