#pragma once
// Fake outside tools for tests: small shell scripts in a folder put first on PATH, and
// environment variables set for one test's scope.

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "support/scoped_env.h"

namespace kodiva::testing {

// A folder of fake programs ahead of the real ones on PATH.
class FakePrograms {
 public:
  explicit FakePrograms(std::filesystem::path folder)
      : folder_(std::move(folder)), path_("PATH", folder_.string() + ":" + CurrentPath()) {
    std::filesystem::create_directories(folder_);
  }

  // A program that runs the shell body; "$@" are its arguments.
  void Add(const std::string& name, const std::string& body) const {
    std::filesystem::path program = folder_ / name;
    std::ofstream(program) << "#!/bin/sh\n" << body << "\n";
    chmod(program.c_str(), 0755);
  }
  // A program that writes each argument on a line of its own to the record file and exits with the code.
  std::filesystem::path AddRecorder(const std::string& name, int exitCode = 0) const {
    std::filesystem::path record = folder_ / (name + ".args");
    Add(name, "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + record.string() + ".part'\nmv '" +
                  record.string() + ".part' '" + record.string() + "'\nexit " + std::to_string(exitCode));
    return record;
  }

 private:
  static std::string CurrentPath() {
    const char* path = std::getenv("PATH");
    return path ? path : "/usr/bin:/bin";
  }
  std::filesystem::path folder_;
  ScopedEnv path_;
};

inline std::string ReadText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The file's text once it exists, or nothing within the time (for programs that run detached).
inline std::optional<std::string> AwaitFile(const std::filesystem::path& file,
                                            std::chrono::milliseconds within = std::chrono::seconds(10)) {
  auto deadline = std::chrono::steady_clock::now() + within;
  while (std::chrono::steady_clock::now() < deadline) {
    if (std::filesystem::exists(file)) return ReadText(file);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return std::nullopt;
}

}  // namespace kodiva::testing
