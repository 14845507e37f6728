/*
 * Turns the argument list into a TServerCommandLine, reporting trouble through its error text. An
 * optional first word picks the command, the rest is read as option and value pairs, and the
 * publish fields are checked last. Parsing stops at the first error, so the other fields may be
 * only partly filled and callers must look at error first.
 */
#include "suite_server/server_command_line.h"

#include <charconv>
#include <map>

#include "suite_server/field_rules.h"
#include "suite_server/messages.h"

namespace kodiva::suite_host {

namespace {

const std::map<std::string, ServerCommand> kCommands = {
    {"publish", ServerCommand::Publish},
    {"tickets", ServerCommand::ListTickets},
    {"error-reports", ServerCommand::ListErrorReports},
};

// Reads into a wider type before the range check, so 70000 is refused instead of wrapping to 4464.
// The whole text must be digits: "80a" stops early and fails. Port 0 is accepted.
bool ParsePort(const std::string& text, std::uint16_t& port) {
  unsigned value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value > 65535) return false;
  port = static_cast<std::uint16_t>(value);
  return true;
}

bool IsPublicUrl(const std::string& url) {
  return (url.starts_with("http://") || url.starts_with("https://")) && url.find_first_of(" \"'<>\\") == std::string::npos;
}

std::string Validate(const TServerCommandLine& line) {
  if (line.command != ServerCommand::Publish) return {};
  const TPublishRequest& p = line.publish;
  if (p.appSlug.empty() || p.os.empty() || p.version.empty() || p.file.empty())
    return "publish needs --app, --os, --version and --file.";
  if (!IsAppSlug(p.appSlug)) return msg::FieldInvalid("--app", msg::kSlugForm);
  if (!IsOsName(p.os)) return msg::FieldInvalid("--os", msg::kOsForm);
  if (!IsVersionText(p.version)) return msg::FieldInvalid("--version", msg::kVersionForm);
  return {};
}

}  // namespace

TServerCommandLine ParseServerCommandLine(const std::vector<std::string>& arguments) {
  TServerCommandLine line;
  std::size_t i = 0;
  if (!arguments.empty()) {
    // A first word that is no command is left in place and read as an option, so a line starting
    // with --data keeps the default command.
    if (auto command = kCommands.find(arguments[0]); command != kCommands.end()) {
      line.command = command->second;
      i = 1;
    }
  }
  // Maps each publish option to the field it fills, so a new text option needs one entry here.
  const std::map<std::string, std::string*> publishValues = {
      {"--app", &line.publish.appSlug}, {"--os", &line.publish.os},     {"--version", &line.publish.version},
      {"--file", &line.publish.file},   {"--notes", &line.publish.notes},
  };
  for (; i < arguments.size(); ++i) {
    const std::string& option = arguments[i];
    // Each option takes a value, so a name in last place is incomplete.
    if (i + 1 >= arguments.size()) {
      line.error = "Unknown or incomplete option: " + option;
      return line;
    }
    const std::string& value = arguments[++i];
    if (option == "--data") {
      line.config.dataDir = value;
    } else if (option == "--port" && line.command == ServerCommand::Serve) {
      if (!ParsePort(value, line.config.port)) line.error = "--port needs a number from 0 to 65535.";
    } else if (option == "--public-url" && line.command == ServerCommand::Serve) {
      line.config.publicUrl = value;
      while (!line.config.publicUrl.empty() && line.config.publicUrl.back() == '/') line.config.publicUrl.pop_back();
      // Checked after the trailing slashes are gone, so a bare scheme with no host loses its
      // slashes and fails.
      if (!IsPublicUrl(line.config.publicUrl)) line.error = "--public-url needs an http:// or https:// address.";
    } else if (auto it = publishValues.find(option); it != publishValues.end() && line.command == ServerCommand::Publish) {
      *it->second = value;
    } else {
      line.error = "Unknown or incomplete option: " + option;
    }
    if (!line.error.empty()) return line;
  }
  if (line.config.dataDir.empty()) line.error = "--data needs a folder.";
  if (line.error.empty()) line.error = Validate(line);
  return line;
}

}  // namespace kodiva::suite_host
