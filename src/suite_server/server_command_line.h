#pragma once
// The suite server's command line: serve, publish a release, or list what was received.

#include <string>
#include <vector>

#include "suite_server/server_routes.h"

namespace kodiva::suite_host {

enum class ServerCommand { Serve, Publish, ListTickets, ListErrorReports };

struct TPublishRequest {
  std::string appSlug, os, version, file, notes;
};

struct TServerCommandLine {
  ServerCommand command = ServerCommand::Serve;
  TServerConfig config;
  TPublishRequest publish;
  std::string error;  // set when the line cannot be used; the usage follows it
};

TServerCommandLine ParseServerCommandLine(const std::vector<std::string>& arguments);

}  // namespace kodiva::suite_host
