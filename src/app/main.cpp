// Kodiva: start the ledger and the server, show the interface, and shut down in order
// when the user quits or the process is asked to stop.

#include <pwd.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <thread>

#include "api/ledger_routes.h"
#include "api/zidi_api_thread.h"
#include "app/app_folders.h"
#include "app/command_line.h"
#include "app/desktop_shell.h"
#include "ledger/zidi_db.h"
#include "platform/executable_folder.h"
#include "suite/suite_router.h"

namespace {

// An unset or empty HOME falls back to the user's passwd entry, and then to /tmp, so the result is
// never empty because of a missing variable.
std::string HomeFolder() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  const passwd* user = getpwuid(getuid());
  return user && user->pw_dir ? user->pw_dir : "/tmp";
}

// An error while looking for the marker counts as not installed, which keeps the data in the
// executable's folder.
bool InstalledFromPackage() {
  std::error_code ec;
  return std::filesystem::exists(kodiva::ExecutableFolder() + kodiva::kPackageMarker, ec);
}

kodiva::AppFolders FoldersFor(const kodiva::CommandLine& line) {
  const char* xdgDataHome = std::getenv("XDG_DATA_HOME");
  // getenv returns null for an unset variable, and a std::string must not be built from null, so
  // an empty string stands for it.
  return kodiva::ResolveAppFolders(line.appDir, kodiva::ExecutableFolder(), InstalledFromPackage(),
                                   xdgDataHome ? xdgDataHome : "", HomeFolder());
}

}  // namespace

// Exits with 2 for a bad command line and 1 when the folders or the ledger cannot be opened; the
// server starts only after both are ready.
int main(int argc, char** argv) {
  using namespace kodiva;
  std::vector<std::string> arguments(argv + 1, argv + argc);
  CommandLine line = ParseCommandLine(arguments);
  if (!line.error.empty()) {
    std::cerr << "kodiva: " << line.error << "\nUsage: kodiva [--headless] [--port N] [--app-dir DIR]\n";
    return 2;
  }
  BlockShutdownSignals();  // before any thread starts, so only the shell sees them

  AppFolders folders;
  // A reference into folders, so it takes on the resolved path once folders is assigned below.
  std::string& appDir = folders.appDir;
  std::unique_ptr<TZidiDB> ledger;
  try {
    folders = FoldersFor(line);
    // The folder must exist before it can become the working directory and before the database
    // path under it is opened.
    std::filesystem::create_directories(appDir);
    std::filesystem::current_path(appDir);
    ledger = std::make_unique<TZidiDB>(appDir + "data/kodiva.sqlite3");
  } catch (const std::exception& error) {
    std::cerr << "kodiva: cannot start: " << error.what() << std::endl;
    return 1;
  }

  // The routes are built on *ledger without owning it, so the ledger must outlive apiThread.
  auto apiThread = std::make_unique<TZidiApiThread>(MakeLedgerRoutes(*ledger, appDir), appDir, line.port);
  apiThread->SetUiFolder(folders.uiDir);
  // An update restarts the program as it was started.
  TUpdateTarget updateTarget{ExecutablePath(), arguments, InstalledFromPackage()};
  apiThread->SetSuiteRouter(MakeKestroSuite(appDir, folders.uiDir, line.port, std::move(updateTarget)));
  try {
    apiThread->Start();
    // Gives the thread a moment to bind, as Port may still change while it tries ports; if it
    // needs longer, the shell probes this port and the next 15.
    std::this_thread::sleep_for(std::chrono::milliseconds(80));
    std::string appUrl = LocalUrl(apiThread->Port());
    RunDesktopShell(kWindowTitle, appUrl, kWindowWidth, kWindowHeight,
                    IsHeadless(line.arguments, std::getenv("KESTRO_HEADLESS")));
    // Reached once the shell returns, on a quit or a shutdown signal; the server is stopped first
    // so that the wait can end.
    apiThread->StopServer();
    apiThread->WaitFor();
  } catch (const std::exception& error) {
    std::cerr << "kodiva: " << error.what() << std::endl;
  }
  // Destroyed before the ledger that its routes use; the destructor stops and joins again, which
  // does nothing after a normal shutdown but is needed when an exception skipped those calls.
  apiThread.reset();
  ledger.reset();  // last: checkpoints and truncates the write-ahead log
  return 0;
}
