// Kodiva: start the ledger and the server, show the interface, and shut down in order
// when the user quits or the process is asked to stop.

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <thread>

#include "api/ledger_routes.h"
#include "api/zidi_api_thread.h"
#include "app/command_line.h"
#include "app/desktop_shell.h"
#include "ledger/zidi_db.h"
#include "suite/suite_router.h"

namespace {

std::string ExecutableFolder() {
  std::error_code ec;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::current_path().string() : self.parent_path().string();
}

std::string WithTrailingSlash(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace kodiva;
  CommandLine line = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  if (!line.error.empty()) {
    std::cerr << "kodiva: " << line.error << "\nUsage: kodiva [--headless] [--port N] [--app-dir DIR]\n";
    return 2;
  }
  BlockShutdownSignals();  // before any thread starts, so only the shell sees them

  std::string appDir;
  std::unique_ptr<TZidiDB> ledger;
  try {
    appDir = WithTrailingSlash(std::filesystem::absolute(line.appDir.empty() ? ExecutableFolder() : line.appDir));
    std::filesystem::create_directories(appDir);
    std::filesystem::current_path(appDir);
    ledger = std::make_unique<TZidiDB>(appDir + "data/kodiva.sqlite3");
  } catch (const std::exception& error) {
    std::cerr << "kodiva: cannot start: " << error.what() << std::endl;
    return 1;
  }

  auto apiThread = std::make_unique<TZidiApiThread>(MakeLedgerRoutes(*ledger, appDir), appDir, line.port);
  apiThread->SetSuiteRouter(MakeKestroSuite(appDir, line.port));
  try {
    apiThread->Start();
    std::this_thread::sleep_for(std::chrono::milliseconds(80));
    std::string appUrl = LocalUrl(apiThread->Port());
    RunDesktopShell(kWindowTitle, appUrl, kWindowWidth, kWindowHeight,
                    IsHeadless(line.arguments, std::getenv("KESTRO_HEADLESS")));
    apiThread->StopServer();
    apiThread->WaitFor();
  } catch (const std::exception& error) {
    std::cerr << "kodiva: " << error.what() << std::endl;
  }
  apiThread.reset();
  ledger.reset();  // last: checkpoints and truncates the write-ahead log
  return 0;
}
