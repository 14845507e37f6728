#pragma once
// Sets or clears environment variables for one test, and puts them back afterwards.
// Programs started meanwhile (ChildProcess, RunProcessCapture) inherit the change.

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kodiva::testing {

class ScopedEnv {
 public:
  ScopedEnv() = default;
  // One variable set (or cleared, for no value) for the scope.
  ScopedEnv(const std::string& name, const std::optional<std::string>& value) {
    if (value)
      Set(name, *value);
    else
      Clear(name);
  }
  ~ScopedEnv() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second) setenv(it->first.c_str(), it->second->c_str(), 1);
      else unsetenv(it->first.c_str());
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

  void Set(const std::string& name, const std::string& value) {
    Save(name);
    setenv(name.c_str(), value.c_str(), 1);
  }
  void Clear(const std::string& name) {
    Save(name);
    unsetenv(name.c_str());
  }

 private:
  void Save(const std::string& name) {
    const char* now = std::getenv(name.c_str());
    saved_.emplace_back(name, now ? std::optional<std::string>(now) : std::nullopt);
  }

  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace kodiva::testing
