#pragma once
// kodiva [--headless] [--port N] [--app-dir DIR]

#include <cstdint>
#include <string>
#include <vector>

namespace kodiva {

inline constexpr std::uint16_t kPreferredPort = 18965;

struct CommandLine {
  std::uint16_t port = kPreferredPort;
  std::string appDir;  // empty: the executable's folder
  std::vector<std::string> arguments;  // everything after the program name, as given
  std::string error;  // set when the command line cannot be used
};

CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

}  // namespace kodiva
