/*
 * Sets up the installation's identity and folders, then runs backup ticks and sync cycles in the
 * background until destruction. The scheduler thread calls RunSyncCycle directly, while
 * StartSyncThread queues a delayed one-shot thread for the same cycle, and syncRunning_ keeps two
 * cycles from overlapping. lock_ guards the suite state and the plugged-in functions, which are
 * copied out under it and called once that hold ends. threadsMutex_ guards the stop flag and the
 * thread list. Data files are saved through SaveDataFile, which picks their permissions by file
 * name.
 */
#include "suite/kestro_manager.h"

#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>

#include "common/text.h"
#include "platform/network.h"
#include "platform/process.h"
#include "suite/backup/archive_reader.h"
#include "suite/backup/backup_run.h"
#include "suite/integrations.h"
#include "suite/suite_server.h"
#include "suite/suite_text.h"

namespace kodiva {

namespace {

constexpr mode_t kDataFolderMode = 0700;
constexpr mode_t kSecretFileMode = 0600;
constexpr mode_t kDataFileMode = 0644;

// Decides between modes 0600 and 0644 in SaveDataFile. A file name not listed here is saved
// readable by other accounts, so a new file with credentials needs an entry.
bool HoldsSecrets(const std::string& fileName) {
  return fileName == data_file::kIntegrations || fileName == data_file::kBackupConfig || fileName == data_file::kRbac;
}

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// Lets later code append names directly: "/opt/app" becomes "/opt/app/", while a folder already
// ending in either kind of slash is left as it is.
std::string WithSlash(std::string folder) {
  if (folder.empty() || (folder.back() != '/' && folder.back() != '\\')) folder += '/';
  return folder;
}

void CreateFolder(const std::string& path) {
  std::error_code ignored;  // a folder that cannot be made shows up as a failed write later
  std::filesystem::create_directories(path, ignored);
}

// The data folder holds secrets: only the owner may enter it, whoever created it first.
void CreateDataFolder(const std::string& path) {
  CreateFolder(path);
  // create_directories leaves an existing folder's mode alone and gives a new one a mode that
  // depends on the umask, so the mode is set explicitly each time.
  chmod(path.c_str(), kDataFolderMode);
}

ordered_json EmptyObject() { return ordered_json::object(); }
ordered_json EmptyArray() { return ordered_json::array(); }

}  // namespace

// A one-shot thread: waits the sync delay, runs one cycle and ends. The manager keeps it
// until it has been joined, so no sync thread outlives the manager.
class TKestroManager::TKestroBgThread {
 public:
  // The thread keeps a reference to the manager, so it must be joined before the manager's members
  // go. If stopping begins during the delay, the cycle is skipped.
  explicit TKestroBgThread(TKestroManager& manager)
      : thread_([this, &manager] {
          if (!manager.SleepUnlessStopping(manager.timings_.syncDelay)) {
            try {
              manager.RunSyncCycle();
            } catch (...) {
              // a failed cycle ends this thread quietly; the next one tries again
            }
          }
          // Set as the thread's last step, after its final use of the manager, so joining a thread
          // that reports Finished hardly waits.
          finished_ = true;
        }) {}
  ~TKestroBgThread() {
    if (thread_.joinable()) thread_.join();
  }
  bool Finished() const { return finished_; }

 private:
  std::atomic<bool> finished_{false};
  std::thread thread_;  // last: it may only start once finished_ exists
};

// Members initialise in the order the class declares them, so baseDir_ must stay declared ahead of
// uiDir_ and machineId_, which are computed from it.
TKestroManager::TKestroManager(const std::string& appSlug, const std::string& appName, const std::string& baseDir,
                               std::uint16_t port, TKestroTimings timings)
    : appSlug_(ToLower(Trim(appSlug))),
      appName_(Trim(appName)),
      baseDir_(WithSlash(baseDir)),
      uiDir_(baseDir_ + "ui/"),
      port_(port),
      servedPort_(port),
      timings_(timings),
      machineId_(ComputeMachineId(Variable("COMPUTERNAME"), Variable("HOSTNAME"), Variable("USER"),
                                  Variable("USERNAME"), baseDir_)),
      lanAddress_(ChooseLanAddress(LocalIPv4Addresses())),
      hardware_(R"({"printers":[],"modems":[]})") {
  update_.latestVersion = suite_server::kProductVersion;
  CreateDataFolder(DataFolder());
  RemoveLeftoverSpoolFiles(DataFolder());
  CreateFolder(UpdatesFolder());
  CreateFolder(DefaultBackupFolder());
  // Started last, once the folders exist, because the new thread uses the manager at once.
  schedulerThread_ = std::thread([this] { SchedulerBody(); });
}

void TKestroManager::SetUiDir(const std::string& uiDir) { uiDir_ = WithSlash(uiDir); }

TKestroManager::~TKestroManager() {
  {
    // Changing the flag under the mutex means a waiter cannot test it, miss the notification and
    // then sleep out its full time.
    std::lock_guard guard(threadsMutex_);
    stopping_ = true;
  }
  stopSignal_.notify_all();
  if (schedulerThread_.joinable()) schedulerThread_.join();
  std::list<std::unique_ptr<TKestroBgThread>> threads;
  {
    std::lock_guard guard(threadsMutex_);
    // The list is emptied under the mutex but joined outside it, because a waiting sync thread
    // needs that mutex to wake and leave. A cycle already in progress is not interrupted;
    // destruction waits for it.
    threads.swap(syncThreads_);
  }
  threads.clear();  // joins each one
}

const char* TKestroManager::PlatformName() { return suite_server::kPlatformName; }

std::string TKestroManager::ApiBaseUrl() { return suite_server::ApiBaseUrl(); }

// Blank values count as unset at both levels: a variable holding only spaces falls through to the
// stored setting, and a blank or non-string setting falls through to the default.
std::string TKestroManager::SmsEndpointUrl(const ordered_json* integrations) {
  std::string fromEnvironment = Variable("KESTRO_MSPACE_URL");
  if (!Trim(fromEnvironment).empty()) return WithoutTrailingSlash(fromEnvironment);
  if (integrations && integrations->is_object()) {
    auto it = integrations->find("mspaceEndpoint");
    if (it != integrations->end() && it->is_string() && !Trim(it->get<std::string>()).empty())
      return WithoutTrailingSlash(it->get<std::string>());
  }
  return kDefaultMspaceEndpoint;
}

std::string TKestroManager::IntegrationsPath() const { return DataPath(data_file::kIntegrations); }
std::string TKestroManager::BackupConfigPath() const { return DataPath(data_file::kBackupConfig); }
std::string TKestroManager::NotificationsPath() const { return DataPath(data_file::kNotifications); }
std::string TKestroManager::SmsLogPath() const { return DataPath(data_file::kSmsLog); }
std::string TKestroManager::BusinessPath() const { return DataPath(data_file::kBusiness); }
std::string TKestroManager::CustomersPath() const { return DataPath(data_file::kCustomers); }
std::string TKestroManager::RbacPath() const { return DataPath(data_file::kRbac); }
std::string TKestroManager::TicketsPath() const { return DataPath(data_file::kTickets); }

ordered_json TKestroManager::LoadIntegrations() const {
  return LoadJsonStore(IntegrationsPath(), JsonRoot::Object, IntegrationDefaults);
}
ordered_json TKestroManager::LoadNotifications() const {
  return LoadJsonStore(NotificationsPath(), JsonRoot::Array, EmptyArray);
}
ordered_json TKestroManager::LoadSmsLog() const { return LoadJsonStore(SmsLogPath(), JsonRoot::Array, EmptyArray); }
ordered_json TKestroManager::LoadBusiness() const {
  return LoadJsonStore(BusinessPath(), JsonRoot::Object, EmptyObject);
}
ordered_json TKestroManager::LoadCustomers() const {
  return LoadJsonStore(CustomersPath(), JsonRoot::Array, EmptyArray);
}

void TKestroManager::SaveIntegrations(const ordered_json& store) const { SaveDataFile(data_file::kIntegrations, store); }

void TKestroManager::SaveDataFile(const std::string& fileName, const ordered_json& value) const {
  // Repeated on each save, so a folder deleted while the program runs is made again and its mode
  // restored.
  CreateDataFolder(DataFolder());
  SaveJsonStore(DataPath(fileName), value, HoldsSecrets(fileName) ? kSecretFileMode : kDataFileMode);
}

// The enum value is the array index, so a new SyncStep also needs a larger array in the class and
// in RunSyncCycle. Setting a step during a cycle affects only later cycles, since a cycle works on
// a copy.
void TKestroManager::SetSyncStep(SyncStep step, SyncStepFunction function) {
  std::lock_guard guard(lock_);
  syncSteps_[static_cast<std::size_t>(step)] = std::move(function);
}

void TKestroManager::StartSyncThread() {
  std::lock_guard guard(threadsMutex_);
  if (stopping_) return;
  // Joining while holding threadsMutex_ cannot deadlock here: a finished thread is past its wait
  // and no longer needs the mutex.
  syncThreads_.remove_if([](const auto& thread) { return thread->Finished(); });  // joins the finished ones
  syncThreads_.push_back(std::make_unique<TKestroBgThread>(*this));
}

void TKestroManager::RunSyncCycle() {
  std::array<SyncStepFunction, 3> steps;
  {
    std::lock_guard guard(lock_);
    // Leaves before the guard object below exists, so a refused call does not clear the flag owned
    // by the running cycle.
    if (syncRunning_) return;  // a cycle is already running in another thread
    syncRunning_ = true;
    steps = syncSteps_;
  }
  // Clears the flag on every way out. If a step throws, the later steps are skipped, but the next
  // cycle can still start.
  struct ClearRunning {
    TKestroManager& manager;
    ~ClearRunning() {
      std::lock_guard guard(manager.lock_);
      manager.syncRunning_ = false;
    }
  } clearRunning{*this};
  // Ticket pass, cloud push, update check: each is plugged in by its own service (support
  // tickets, team sync, updates) and does nothing until that service is built.
  for (const SyncStepFunction& step : steps)
    if (step) step(*this);
}

void TKestroManager::SetLedgerExclusive(std::function<void(const std::function<bool()>&)> exclusive) {
  std::lock_guard guard(lock_);
  ledgerExclusive_ = std::move(exclusive);
}

void TKestroManager::WithLedgerHeld(const std::function<bool()>& work) {
  std::function<void(const std::function<bool()>&)> exclusive;
  {
    std::lock_guard guard(lock_);
    // Copied so that lock_ is not held by this method while the work runs, which may take long or
    // need other locks.
    exclusive = ledgerExclusive_;
  }
  if (exclusive)
    exclusive(work);
  else
    work();
}

void TKestroManager::LaunchPendingUpdate() {
  std::string script;
  {
    std::lock_guard guard(lock_);
    // Swapping with an empty string takes the script and forgets it in one step, so a second call
    // launches nothing. The path is forgotten even when no such file exists.
    script.swap(update_.pendingUpdateScript);
  }
  std::error_code ec;
  if (!script.empty() && std::filesystem::is_regular_file(script, ec)) LaunchDetached({"/bin/sh", script});
}

bool TKestroManager::SleepUnlessStopping(std::chrono::milliseconds time) {
  std::unique_lock guard(threadsMutex_);
  // Returns the flag's value, not whether time ran out: it ends at once if stopping has already
  // begun, and a spurious wake-up resumes the wait.
  return stopSignal_.wait_for(guard, time, [this] { return stopping_; });
}

// Waits in short polls and adds them up. With the default timings, 40 polls of 500 ms make one
// 20000 ms tick, and three ticks make a sync cycle about once a minute. Only waiting is counted,
// so time spent in a backup or cycle pushes the next tick back.
void TKestroManager::SchedulerBody() {
  std::chrono::milliseconds elapsed{0};
  int ticks = 0;
  while (!SleepUnlessStopping(timings_.schedulerPoll)) {
    elapsed += timings_.schedulerPoll;
    if (elapsed < timings_.schedulerTick) continue;
    elapsed = std::chrono::milliseconds{0};
    ++ticks;
    try {
      BackupTick();
      // Uses >= because a backup that throws on the third tick skips this block: ticks stays at 3,
      // becomes 4 on the next tick, and the cycle runs then.
      if (ticks >= 3) {
        ticks = 0;
        RunSyncCycle();
      }
    } catch (...) {
      // a failed tick or cycle is dropped; the next tick comes as usual
    }
  }
}

// The qualifier picks the namespace's free function; the bare name would find this member, which
// takes no argument.
void TKestroManager::BackupTick() { kodiva::BackupTick(*this); }

}  // namespace kodiva
