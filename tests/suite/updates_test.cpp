// Updates end to end: a real kestro-suite-server on loopback publishes a version, the update
// check downloads and verifies it, and the written script swaps it in for a fake executable.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "api/json_reply.h"
#include "platform/file_sha256.h"
#include "platform/process.h"
#include "suite/kestro_manager.h"
#include "suite/messages.h"
#include "suite/updates/update_check.h"
#include "support/fake_program.h"
#include "support/free_port.h"
#include "support/threaded_stub_server.h"
#include "support/scoped_env.h"
#include "support/suite_server_process.h"
#include "support/temp_dir.h"

namespace kodiva::testing {
namespace {

namespace fs = std::filesystem;

// Most tests run an update check against some server and then judge it by three things: the
// manager's update state, the files in its updates folder and the executable named in target.
// UpdateFixture prepares the manager and the target. UpdateAgainstSuiteServer adds a server and
// points KESTRO_API_BASE at it, so whatever is published into its data folder before the check is
// what the check finds. The other fixture tests set that variable themselves or hand the manager a
// finished script. The last groups test file names, shell quoting and the script text without a
// server.
bool IsExecutable(const fs::path& file) {
  struct stat info{};
  // A missing file makes stat fail first, so it counts as not executable. Only the owner's execute
  // bit is looked at.
  return stat(file.c_str(), &info) == 0 && (info.st_mode & S_IXUSR);
}

// The temporary stream is closed at the end of its statement, so the bytes are on file before the
// permissions change. Permissions are replaced, not added, which lets a test ask for a file
// without the execute bit.
std::string WriteText(const fs::path& file, const std::string& text, fs::perms perms = fs::perms::owner_all) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
  fs::permissions(file, perms);
  return file.string();
}

// The installed program a download replaces: a folder of its own with a stand-in executable.
class UpdateFixture : public ::testing::Test {
 protected:
  UpdateFixture() : tools(dir.Path() / "fake-bin") {
    tools.Add("notify-send", "exit 0");
    fs::create_directories(dir.Path() / "app");
    manager = std::make_unique<TKestroManager>(suite_msg::kAppSlug, suite_msg::kAppName, dir / "app", 18965);
    target.executable = WriteText(dir.Path() / "install" / "kodiva", "#!/bin/sh\necho old\n");
    target.arguments = {"--headless", "--port", "18970"};
  }

  // Returns a copy made under the manager's lock, so a test can read its fields after the lock is
  // released.
  TUpdateState State() {
    std::lock_guard guard(manager->Lock());
    return manager->UpdateState();
  }
  // The iterator throws when the folder does not exist, so an empty result also shows that the
  // folder is there.
  std::vector<std::string> UpdatesFolderFiles() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(manager->UpdatesFolder())) names.push_back(entry.path().filename());
    return names;
  }

  // Members are built in this order: tools puts its folder inside dir, so dir has to come first,
  // and it is also destroyed last.
  TempDir dir;
  FakePrograms tools;
  std::unique_ptr<TKestroManager> manager;
  TUpdateTarget target;
};

class UpdateAgainstSuiteServer : public UpdateFixture {
 protected:
  UpdateAgainstSuiteServer()
      : dataDir(dir / "suite-data"), server(dataDir), apiBase("KESTRO_API_BASE", server.BaseUrl()) {}

  // Uses EXPECT because ASSERT cannot be used in a function that returns a value. The returned
  // path is the original file, for comparing digests with the download.
  std::string Publish(const std::string& version, const std::string& bytes) {
    std::string file = WriteText(dir.Path() / ("published-" + version), bytes);
    ProcessResult published = PublishRelease(dataDir, version, file, "Faster receipts.");
    EXPECT_TRUE(published.Succeeded()) << published.output;
    return file;
  }

  // The order matters: server starts on dataDir, and apiBase needs the address of the running
  // server.
  std::string dataDir;
  SuiteServerProcess server;
  ScopedEnv apiBase;
};

TEST_F(UpdateAgainstSuiteServer, NewerVersionIsDownloadedVerifiedAndReadyToRestart) {
  // The padding makes a file of 300,019 bytes, so a download cut short would show in the digest.
  std::string published = Publish("1.3.0", "#!/bin/sh\necho new\n" + std::string(300000, '#'));
  RunUpdateCheck(*manager, target);

  TUpdateState state = State();
  EXPECT_EQ(state.status, "ready_to_restart");
  EXPECT_EQ(state.latestVersion, "1.3.0");
  EXPECT_EQ(state.releaseNotes, "Faster receipts.");
  std::string downloaded = manager->UpdatesFolder() + "/kodiva_1.3.0_linux-x64.bin";
  EXPECT_EQ(FileSha256(downloaded), FileSha256(published));
  ASSERT_EQ(state.pendingUpdateScript, manager->UpdatesFolder() + "/apply_update.sh");
  EXPECT_NE(ReadText(state.pendingUpdateScript).find(downloaded), std::string::npos);

  ordered_json log = manager->LoadNotifications();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0]["title"], std::string(suite_msg::kAppName) + " Update Ready (v1.3.0)");
  EXPECT_EQ(log[0]["kind"], "update");

  // While the update waits for the restart, later checks leave everything as it is.
  Publish("1.4.0", "newer still");
  RunUpdateCheck(*manager, target);
  EXPECT_EQ(State().latestVersion, "1.3.0");
  EXPECT_EQ(State().status, "ready_to_restart");
}

TEST_F(UpdateAgainstSuiteServer, DownloadThatDoesNotMatchItsDigestIsDeletedAndNeverInstalled) {
  Publish("1.3.0", "the real build");
  // The stored file changes after its digest was taken (a damaged disk, a swapped file).
  WriteText(fs::path(dataDir) / "releases" / "kodiva_1.3.0_linux-x64.bin", "something else",
            fs::perms::owner_read | fs::perms::owner_write);
  // The download now delivers "something else", while the digest was taken from "the real build",
  // so the two cannot agree.
  RunUpdateCheck(*manager, target);

  TUpdateState state = State();
  // A rejected download ends in the same status as having no update, with no script left to run at
  // shutdown.
  EXPECT_EQ(state.status, "up_to_date");
  EXPECT_EQ(state.pendingUpdateScript, "");
  EXPECT_TRUE(UpdatesFolderFiles().empty());
  EXPECT_EQ(ReadText(target.executable), "#!/bin/sh\necho old\n");
}

TEST_F(UpdateAgainstSuiteServer, SameOrOlderVersionIsUpToDate) {
  Publish("1.2.0", "same");
  RunUpdateCheck(*manager, target);
  EXPECT_EQ(State().status, "up_to_date");
  EXPECT_EQ(State().latestVersion, "1.2.0");
  EXPECT_TRUE(UpdatesFolderFiles().empty());
}

TEST_F(UpdateAgainstSuiteServer, PackageInstallationReportsTheVersionButLeavesTheDownloadToThePackageManager) {
  Publish("1.3.0", "packaged elsewhere");
  // Only this flag differs from the case that downloads, so it alone decides that the newer
  // version is reported but not fetched.
  target.installedFromPackage = true;
  RunUpdateCheck(*manager, target);
  EXPECT_EQ(State().status, "use_package_manager");
  EXPECT_EQ(State().latestVersion, "1.3.0");
  EXPECT_TRUE(UpdatesFolderFiles().empty());
}

TEST_F(UpdateFixture, UnreachableSuiteServerIsOffline) {
  // Nothing is started on this port, so the check is expected to get no answer.
  ScopedEnv apiBase("KESTRO_API_BASE", "http://127.0.0.1:" + std::to_string(FreePort()));
  RunUpdateCheck(*manager, target);
  EXPECT_EQ(State().status, "offline");
  EXPECT_EQ(State().latestVersion, "1.2.0");
}

// Manifests our own server never writes, from a stand-in that also counts download requests.
TEST_F(UpdateFixture, ManifestWithoutAValidDigestIsNeverDownloaded) {
  // Atomic because the stub's handler counts on a server thread while the test reads the total.
  // The manifest has a mutex for the same reason.
  std::atomic<int> downloads{0};
  std::mutex manifestMutex;
  ordered_json manifest;
  // The handler captures the variables above by reference, so they are declared before the server
  // and outlive it.
  ThreadedStubServer fake([&](const InboundRequest& request, HttpResponse& response) {
    if (request.path.find("/download") != std::string::npos) {
      ++downloads;
      response.contentType = "application/octet-stream";
      response.body = "anything";
      return;
    }
    std::lock_guard guard(manifestMutex);
    SendJson(manifest.dump(), 200, response);
  });
  ScopedEnv apiBase("KESTRO_API_BASE", fake.BaseUrl());
  const std::string url = fake.BaseUrl() + "/download";
  struct Case {
    ordered_json manifest;
    const char* status;
  };
  // In order: no digest, one of 3 characters, one of 64 characters ending in a "z" that is not
  // hexadecimal, and a good digest without an address. "V1.2.0" has to read as the current 1.2.0
  // despite its prefix.
  const Case cases[] = {
      {{{"latest_version", "1.3.0"}, {"binary_update_url", url}}, "update_available"},
      {{{"latest_version", "1.3.0"}, {"binary_update_url", url}, {"binary_sha256", "abc"}}, "update_available"},
      {{{"latest_version", "1.3.0"}, {"binary_update_url", url}, {"binary_sha256", std::string(63, 'a') + "z"}},
       "update_available"},
      {{{"latest_version", "1.3.0"}, {"binary_sha256", FileSha256(target.executable)}}, "update_available"},
      {{{"latest_version", "V1.2.0"}, {"binary_update_url", url}}, "up_to_date"},
      {{{"latest_version", 130}}, "up_to_date"},  // a number is no version: the current one stands
  };
  for (const Case& c : cases) {
    {
      std::lock_guard guard(manifestMutex);
      manifest = c.manifest;
    }
    RunUpdateCheck(*manager, target);
    EXPECT_EQ(State().status, c.status) << c.manifest.dump();
  }
  EXPECT_EQ(downloads.load(), 0);
  EXPECT_TRUE(UpdatesFolderFiles().empty());
}

TEST(UpdateNameTest, DownloadNameKeepsOnlySafeCharactersOfTheServersVersion) {
  EXPECT_EQ(DownloadedUpdateName("kodiva", "1.3.0"), "kodiva_1.3.0_linux-x64.bin");
  // The slashes go and the dots stay, so "../../etc/1.3" becomes "....etc1.3", which is one file
  // name and cannot lead out of the folder.
  EXPECT_EQ(DownloadedUpdateName("kodiva", "../../etc/1.3"), "kodiva_....etc1.3_linux-x64.bin");
}

TEST(UpdateScriptTest, QuotesEveryWordForTheShell) {
  EXPECT_EQ(ShellQuote("plain"), "'plain'");
  // A single quote cannot be escaped inside single quotes: the word is closed, \' is added and the
  // word is opened again. $HOME stays literal.
  EXPECT_EQ(ShellQuote("it's $HOME"), "'it'\\''s $HOME'");
  TUpdateTarget target{"/opt/my app/kodiva", {"--app-dir", "/srv/o'neil"}, false};
  std::string script = UpdateScriptText(target, "/opt/my app/updates/new.bin");
  EXPECT_EQ(std::count(script.begin(), script.end(), '\n'), 6);
  EXPECT_TRUE(script.starts_with("#!/bin/sh\nsleep 2\n"));
  EXPECT_NE(script.find("'/opt/my app/kodiva' '--app-dir' '/srv/o'\\''neil' </dev/null"), std::string::npos);
}

// The script as the program launches it at shutdown: the stand-in executable is replaced,
// kept as .bak, started again with its arguments, and the script removes itself.
TEST_F(UpdateFixture, PendingScriptReplacesTheExecutableKeepsTheBackupAndRestartsIt) {
  // The apostrophe, the spaces and the dollar sign put the quoting to the test in a real shell.
  fs::path folder = dir.Path() / "Kodiva's $HOME folder";
  fs::path started = folder / "started.args";
  target.executable = WriteText(folder / "kodiva", "#!/bin/sh\necho old\n");
  target.arguments = {"--app-dir", "/srv/o'neil files", "--headless"};
  // The arguments are written to a .part file and then renamed, so the wait below never sees a
  // half-written list.
  const std::string part = ShellQuote(started.string() + ".part");
  const std::string fresh = "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > " + part + "\nmv " + part +
                            " " + ShellQuote(started.string()) + "\n";
  // Written without the execute bit, so finding the executable runnable later proves that the
  // script sets it.
  std::string downloaded = WriteText(fs::path(manager->UpdatesFolder()) / "kodiva_1.3.0_linux-x64.bin", fresh,
                                     fs::perms::owner_read | fs::perms::owner_write);
  {
    std::lock_guard guard(manager->Lock());
    manager->UpdateState().pendingUpdateScript = WriteUpdateScript(manager->UpdatesFolder(), target, downloaded);
    manager->UpdateState().status = "ready_to_restart";
  }
  // Copied now because launching clears the path from the state, and the end of the test still
  // needs it.
  std::string script = State().pendingUpdateScript;
  manager->LaunchPendingUpdate();
  EXPECT_EQ(State().pendingUpdateScript, "");

  std::optional<std::string> arguments = AwaitFile(started, std::chrono::seconds(15));
  ASSERT_TRUE(arguments) << "the new executable was not started";
  EXPECT_EQ(*arguments, "--app-dir\n/srv/o'neil files\n--headless\n");
  EXPECT_EQ(ReadText(target.executable), fresh);
  EXPECT_TRUE(IsExecutable(target.executable));
  EXPECT_EQ(ReadText(target.executable + ".bak"), "#!/bin/sh\necho old\n");
  EXPECT_FALSE(fs::exists(downloaded));
  // The script may still be finishing after the program has started, so its removal is awaited for
  // up to 100 x 20 ms, or 2 seconds.
  for (int i = 0; i < 100 && fs::exists(script); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(fs::exists(script));
}

}  // namespace
}  // namespace kodiva::testing
