/*
 * Reads the options from left to right, stops at the first error and lets a later repeat win;
 * other arguments pass without complaint and stay in the list, where IsHeadless looks for its
 * switches.
 */
#include "app/command_line.h"

#include <charconv>

namespace kodiva {

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  CommandLine line;
  line.arguments = arguments;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "--port" || argument == "--app-dir") {
      if (i + 1 >= arguments.size()) {
        line.error = argument + " needs a value.";
        return line;
      }
      const std::string& value = arguments[++i];
      if (argument == "--app-dir") {
        line.appDir = value;
        continue;
      }
      unsigned port = 0;
      auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), port);
      // The end check rejects "80x", the unsigned type rejects "-1", and the range check rejects 0
      // and 70000.
      if (ec != std::errc() || end != value.data() + value.size() || port < 1 || port > 65535) {
        line.error = "--port needs a number from 1 to 65535, not \"" + value + "\".";
        return line;
      }
      line.port = static_cast<std::uint16_t>(port);
    }
  }
  return line;
}

}  // namespace kodiva
