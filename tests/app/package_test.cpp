// Builds the Debian package from the application folder and checks it as a user's
// machine would see it: its contents, its menu entry, and the installed program
// keeping its data in the user's own folder.

#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "app/messages.h"
#include "platform/process.h"
#include "support/child_process.h"
#include "support/free_port.h"
#include "support/http_client.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace kodiva {
namespace {

namespace fs = std::filesystem;
using testing::ChildProcess;
using testing::TempDir;

// The package is built once before the first test and then only read: each test unpacks it into a
// folder of its own, so neither depends on the other's run or order.
class PackageTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    output_ = std::make_unique<TempDir>();  // shared by the tests: building the package takes a while
    ProcessResult built = RunProcessCapture(
        {std::string(KODIVA_SOURCE_DIR) + "/scripts/package.sh", "--no-build", output_->Path().string()}, 600000);
    packageLog_ = built.output;
    // deb_ stays empty when the script left no package. The tests assert on that first and print
    // the script's output, which is where the reason for a failed build shows up.
    for (const auto& entry : fs::directory_iterator(output_->Path()))
      if (entry.path().extension() == ".deb") deb_ = entry.path().string();
  }
  static void TearDownTestSuite() { output_.reset(); }

  // Static because SetUpTestSuite runs before any fixture object exists, and each test gets a new
  // object.
  static inline std::unique_ptr<TempDir> output_;
  static inline std::string deb_;
  static inline std::string packageLog_;
};

TEST_F(PackageTest, ListsTheProgramItsLibrariesTheInterfaceAndAValidMenuEntryWithIcon) {
  ASSERT_FALSE(deb_.empty()) << packageLog_;
  // The listing shows a symbolic link as "path -> target", so the last entry checks both the link
  // in /usr/bin and where it points.
  std::string contents = RunProcessCapture({"dpkg-deb", "--contents", deb_}, 60000).output;
  for (const char* path : {"./opt/kodiva/kodiva", "./opt/kodiva/kestro_webview.so", "./opt/kodiva/kodiva_controller.so",
                           "./opt/kodiva/ui/index.html", "./opt/kodiva/ui/fontawesome.ttf",
                           "./opt/kodiva/ui/app-icon.png", "./usr/share/applications/kodiva.desktop",
                           "./usr/share/pixmaps/kodiva.png", "./usr/bin/kodiva -> /opt/kodiva/kodiva"})
    EXPECT_NE(contents.find(path), std::string::npos) << path << "\n" << contents;

  std::string control = RunProcessCapture({"dpkg-deb", "--field", deb_, "Depends"}, 60000).output;
  for (const char* dependency : {"libwebkit2gtk-4.1-0", "libgtk-3-0", "libsqlite3-0", "xdg-utils"})
    EXPECT_NE(control.find(dependency), std::string::npos) << dependency << ": " << control;

  TempDir root;
  // Extracting with -x only unpacks the files: it needs no root rights, runs no package scripts
  // and leaves the machine's package database alone.
  ASSERT_EQ(RunProcessCapture({"dpkg-deb", "-x", deb_, root.Path().string()}, 60000).exitCode, 0);
  ProcessResult valid =
      RunProcessCapture({"desktop-file-validate", root / "usr/share/applications/kodiva.desktop"}, 30000);
  EXPECT_EQ(valid.exitCode, 0) << valid.output;
  std::ifstream entry(root / "usr/share/applications/kodiva.desktop");
  std::stringstream text;
  text << entry.rdbuf();
  // The line breaks on both sides make this match a whole line, so "Exec=kodiva --flag" would not
  // pass. The bare name is found through the link in /usr/bin, as the icon name below is through
  // /usr/share/pixmaps.
  EXPECT_NE(text.str().find("\nExec=kodiva\n"), std::string::npos);
  EXPECT_NE(text.str().find("\nIcon=kodiva\n"), std::string::npos);
}

TEST_F(PackageTest, InstalledTheDataGoesToTheUsersFolderAndTheInterfaceComesFromTheInstallFolder) {
  ASSERT_FALSE(deb_.empty()) << packageLog_;
  TempDir root, home;
  ASSERT_EQ(RunProcessCapture({"dpkg-deb", "-x", deb_, root.Path().string()}, 60000).exitCode, 0);
  fs::path install = root.Path() / "opt/kodiva";

  // Runs the unpacked program once from start to clean exit. The child takes its environment at
  // launch, so the caller sets HOME and XDG_DATA_HOME before calling this, and looks for the
  // database after it returns.
  auto startInstalled = [&](std::vector<std::string> extra) {
    std::uint16_t port = testing::FreePort();
    std::vector<std::string> argv = {(install / "kodiva").string(), "--headless", "--port", std::to_string(port)};
    argv.insert(argv.end(), extra.begin(), extra.end());
    ChildProcess kodiva(argv);
    // Waiting for the announcement keeps the requests below from being sent before the server is
    // up.
    auto line = kodiva.ReadLine();
    EXPECT_TRUE(line && line->starts_with(kHeadlessConsoleLine));
    EXPECT_EQ(testing::HttpCall(port, "GET", "/").status, 200);  // the interface, from the install folder
    // and the suite's shell script too, not the stand-in for a missing one
    auto shell = testing::HttpCall(port, "GET", "/kestro-shell.js");
    EXPECT_EQ(shell.status, 200);
    EXPECT_EQ(shell.body.find("kestro-shell not found"), std::string::npos);
    kodiva.Signal(SIGTERM);
    EXPECT_EQ(kodiva.Wait(), 0);
  };

  testing::ScopedEnv env;
  env.Set("HOME", home.Path().string());
  // A value inherited from the machine running the tests would take the place of the folder under
  // HOME.
  env.Clear("XDG_DATA_HOME");
  startInstalled({});
  EXPECT_TRUE(fs::exists(home.Path() / ".local/share/kodiva/data/kodiva.sqlite3"));

  env.Set("XDG_DATA_HOME", home / "xdg");
  startInstalled({});
  EXPECT_TRUE(fs::exists(home.Path() / "xdg/kodiva/data/kodiva.sqlite3"));

  // XDG_DATA_HOME is still set here, so this also shows that --app-dir wins over it.
  startInstalled({"--app-dir", home / "books"});
  EXPECT_TRUE(fs::exists(home.Path() / "books/data/kodiva.sqlite3"));
  // Checked last, so it covers all three starts: none of them wrote data beside the program.
  EXPECT_FALSE(fs::exists(install / "data"));
}

}  // namespace
}  // namespace kodiva
