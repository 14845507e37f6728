// The suite manager's folders, files and background threads.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <set>
#include <thread>

#include "suite/kestro_manager.h"
#include "support/fake_program.h"
#include "support/temp_dir.h"

namespace kodiva {
namespace {

using namespace std::chrono_literals;
using testing::TempDir;

mode_t ModeOf(const std::filesystem::path& path) {
  struct stat info {};
  stat(path.c_str(), &info);
  return info.st_mode & 07777;
}

// Fast ticks so that scheduler tests take milliseconds.
constexpr TKestroTimings kQuick{std::chrono::milliseconds(5), std::chrono::milliseconds(20), std::chrono::milliseconds(30)};
// A quick one-shot sync thread, with the scheduler's first cycle a minute away.
constexpr TKestroTimings kQuickSyncOnly{std::chrono::milliseconds(500), std::chrono::milliseconds(20000),
                                        std::chrono::milliseconds(30)};

TEST(KestroManagerTest, CreatesItsFoldersWithAnOwnerOnlyDataFolder) {
  TempDir dir;
  std::filesystem::create_directories(dir.Path() / "app/data");  // the ledger made it first, with default permissions
  chmod((dir.Path() / "app/data").c_str(), 0755);
  TKestroManager manager("kodiva", "Kodiva", (dir.Path() / "app").string(), 18965);
  EXPECT_EQ(ModeOf(dir.Path() / "app/data"), 0700u);
  EXPECT_TRUE(std::filesystem::is_directory(dir.Path() / "app/updates"));
  EXPECT_TRUE(std::filesystem::is_directory(dir.Path() / "app/backups"));
  EXPECT_EQ(manager.DefaultBackupFolder(), (dir.Path() / "app/backups").string());
  EXPECT_EQ(manager.CustomersPath(), (dir.Path() / "app/data/kestro_customers.json").string());
}

TEST(KestroManagerTest, StartingRemovesSpoolFilesARestoreLeftBehindAndNothingElse) {
  TempDir dir;
  const std::filesystem::path data = dir.Path() / "app/data";
  std::filesystem::create_directories(data);
  for (const char* name : {".restore-4242-0.part", ".restore-4242-1.part", "kodiva.sqlite3", "notes.part",
                           ".restore-keep.txt"})
    std::ofstream(data / name) << "x";
  TKestroManager manager("kodiva", "Kodiva", (dir.Path() / "app").string(), 18965);
  std::set<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(data)) left.insert(entry.path().filename().string());
  for (const char* kept : {"kodiva.sqlite3", "notes.part", ".restore-keep.txt"}) EXPECT_TRUE(left.count(kept)) << kept;
  EXPECT_FALSE(left.count(".restore-4242-0.part"));
  EXPECT_FALSE(left.count(".restore-4242-1.part"));
}

TEST(KestroManagerTest, FilesWithSecretsAreOwnerOnlyAndEveryFileIsRecreatedWithItsFolder) {
  TempDir dir;
  TKestroManager manager("kodiva", "Kodiva", dir.Path().string(), 18965);
  std::filesystem::remove_all(dir.Path() / "data");  // removed by hand while the program runs
  manager.SaveIntegrations(ordered_json{{"paystackSecretKey", "sk_live_1234567890"}});
  manager.SaveDataFile(data_file::kRbac, ordered_json::object());
  manager.SaveDataFile(data_file::kBackupConfig, ordered_json::object());
  manager.SaveDataFile(data_file::kCustomers, ordered_json::array());
  EXPECT_EQ(ModeOf(dir.Path() / "data"), 0700u);
  EXPECT_EQ(ModeOf(manager.IntegrationsPath()), 0600u);
  EXPECT_EQ(ModeOf(manager.RbacPath()), 0600u);
  EXPECT_EQ(ModeOf(manager.BackupConfigPath()), 0600u);
  EXPECT_NE(ModeOf(manager.CustomersPath()) & 0044, 0u);  // not a secret: readable as usual
  EXPECT_EQ(manager.LoadIntegrations()["paystackSecretKey"], "sk_live_1234567890");
}

TEST(KestroManagerTest, StoresLoadTheirDefaultsWhenMissingOrBroken) {
  TempDir dir;
  TKestroManager manager("kodiva", "Kodiva", dir.Path().string(), 18965);
  EXPECT_EQ(manager.LoadIntegrations()["paystackCurrency"], "KES");
  EXPECT_EQ(manager.LoadIntegrations()["notificationsEnabled"], true);
  std::ofstream(manager.BusinessPath()) << "[]";
  std::ofstream(manager.CustomersPath()) << "{";
  EXPECT_EQ(manager.LoadBusiness(), ordered_json::object());
  EXPECT_EQ(manager.LoadCustomers(), ordered_json::array());
  EXPECT_EQ(manager.LoadNotifications(), ordered_json::array());
}

TEST(KestroManagerTest, DestroyingTheManagerWhileASyncThreadSleepsEndsThatThreadFirst) {
  std::atomic<int> cycles{0};
  {
    TempDir dir;
    TKestroManager manager("kodiva", "Kodiva", dir.Path().string(), 18965);  // real 1200 ms sync delay
    manager.SetSyncStep(SyncStep::UpdateCheck, [&](TKestroManager&) { ++cycles; });
    manager.StartSyncThread();
    manager.StartSyncThread();
  }
  std::this_thread::sleep_for(1500ms);  // a thread left running would now run its cycle on a freed manager
  EXPECT_EQ(cycles, 0);
}

TEST(KestroManagerTest, DestructionWaitsForASyncCycleThatIsRunning) {
  TempDir dir;
  auto manager = std::make_unique<TKestroManager>("kodiva", "Kodiva", dir.Path().string(), 18965, kQuickSyncOnly);
  std::promise<void> entered, release;
  std::atomic<bool> stepFinished{false};
  manager->SetSyncStep(SyncStep::TicketPass, [&](TKestroManager&) {
    entered.set_value();
    release.get_future().wait();
    stepFinished = true;
  });
  manager->StartSyncThread();
  entered.get_future().wait();
  auto destroyed = std::async(std::launch::async, [&] {
    manager.reset();
    return stepFinished.load();
  });
  EXPECT_EQ(destroyed.wait_for(200ms), std::future_status::timeout) << "destruction did not wait for the cycle";
  release.set_value();
  EXPECT_TRUE(destroyed.get()) << "the destructor returned before the cycle had ended";
}

TEST(KestroManagerTest, ASecondCycleWhileOneRunsDoesNothingAndTheFlagIsClearedAfterAnError) {
  TempDir dir;
  TKestroManager manager("kodiva", "Kodiva", dir.Path().string(), 18965);
  std::atomic<int> runs{0};
  std::atomic<bool> nested{false};
  manager.SetSyncStep(SyncStep::CloudPush, [&](TKestroManager& self) {
    ++runs;
    if (!nested.exchange(true)) self.RunSyncCycle();  // a check-update arriving mid-cycle
    throw std::runtime_error("the suite server is unreachable");
  });
  EXPECT_THROW(manager.RunSyncCycle(), std::runtime_error);
  EXPECT_EQ(runs, 1);
  EXPECT_THROW(manager.RunSyncCycle(), std::runtime_error) << "the running flag was left set";
  EXPECT_EQ(runs, 2);
}

TEST(KestroManagerTest, TheSchedulerRunsASyncCycleEveryThirdTickAndSurvivesErrors) {
  TempDir dir;
  std::atomic<int> cycles{0};
  auto started = std::chrono::steady_clock::now();
  std::chrono::steady_clock::duration firstCycleAfter{};
  {
    TKestroManager manager("kodiva", "Kodiva", dir.Path().string(), 18965, kQuick);
    manager.SetSyncStep(SyncStep::UpdateCheck, [&](TKestroManager&) {
      if (cycles++ == 0) {
        firstCycleAfter = std::chrono::steady_clock::now() - started;
        throw std::runtime_error("offline");
      }
    });
    for (int i = 0; i < 500 && cycles < 3; ++i) std::this_thread::sleep_for(10ms);
  }
  EXPECT_GE(cycles, 3) << "the scheduler stopped after a failed cycle";
  EXPECT_GE(firstCycleAfter, 3 * kQuick.schedulerTick) << "the first cycle comes on the third tick";
}

TEST(KestroManagerTest, APendingUpdateScriptIsStartedOnceAndForgotten) {
  TempDir dir;
  TKestroManager manager("kodiva", "Kodiva", dir.Path().string(), 18965);
  std::string script = (dir.Path() / "updates/apply_update.sh").string();
  std::string ran = (dir.Path() / "ran").string();
  std::ofstream(script) << "echo once >> '" << ran << "'\n";
  {
    std::lock_guard guard(manager.Lock());
    manager.UpdateState().pendingUpdateScript = script;
  }
  manager.LaunchPendingUpdate();
  manager.LaunchPendingUpdate();
  EXPECT_EQ(testing::AwaitFile(ran), "once\n");
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(testing::ReadText(ran), "once\n");
  std::lock_guard guard(manager.Lock());
  EXPECT_EQ(manager.UpdateState().pendingUpdateScript, "");
}

TEST(KestroManagerTest, SessionTokensAreComparedWithoutRegardToCase) {
  TSessionList sessions;
  sessions.Set("AbC123", "user-1");
  sessions.Set("abc123", "user-2");
  EXPECT_EQ(sessions.Size(), 1u);
  EXPECT_EQ(sessions.Find("ABC123"), "user-2");
  sessions.Remove("aBc123");
  EXPECT_EQ(sessions.Find("abc123"), std::nullopt);
}

}  // namespace
}  // namespace kodiva
