#pragma once
// The real kestro-suite-server program on a free loopback port, over a data folder of the
// test's choosing, and its operator commands (publish, tickets).

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <memory>
#include <string>
#include <vector>

#include "platform/process.h"
#include "support/child_process.h"

namespace kodiva::testing {

class SuiteServerProcess {
 public:
  explicit SuiteServerProcess(const std::string& dataDir) {
    process_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{KODIVA_SUITE_SERVER, "--port", "0", "--data", dataDir});
    std::optional<std::string> line = process_->ReadLine();
    const std::string marker = "listening on port ";
    if (line && line->find(marker) != std::string::npos)
      port_ = static_cast<std::uint16_t>(std::stoi(line->substr(line->find(marker) + marker.size())));
    EXPECT_NE(port_, 0) << "the suite server did not start: " << line.value_or("(nothing printed)");
  }

  std::uint16_t Port() const { return port_; }
  std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }

  // SIGTERM, then what it logged on standard error and its exit status.
  std::string Stop(int* exitStatus = nullptr) {
    process_->Signal(SIGTERM);
    int status = process_->Wait();
    if (exitStatus) *exitStatus = status;
    return process_->ReadAllStderr();
  }

 private:
  std::unique_ptr<ChildProcess> process_;
  std::uint16_t port_ = 0;
};

// Runs one operator command of the program, e.g. {"publish", "--app", ...}.
inline ProcessResult SuiteServerCommand(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), KODIVA_SUITE_SERVER);
  return RunProcessCapture(arguments, 30000);
}

inline ProcessResult PublishRelease(const std::string& dataDir, const std::string& version, const std::string& file,
                                    const std::string& notes) {
  return SuiteServerCommand({"publish", "--app", "kodiva", "--os", "linux-x64", "--version", version, "--file", file,
                             "--notes", notes, "--data", dataDir});
}

// The tickets the server has stored, newest first.
inline nlohmann::ordered_json StoredTickets(const std::string& dataDir) {
  ProcessResult listed = SuiteServerCommand({"tickets", "--data", dataDir});
  EXPECT_TRUE(listed.Succeeded()) << listed.output;
  return nlohmann::ordered_json::parse(listed.output, nullptr, false);
}

}  // namespace kodiva::testing
