#pragma once
// TKestroManager: the one object behind every suite service. It holds this installation's
// identity, the suite lock, the update state and the sign-in sessions, knows where every
// suite data file lives, loads and saves them, and runs the background sync threads.

#include <sys/types.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "suite/json_store.h"
#include "suite/access/pin_attempt_limiter.h"
#include "suite/session_list.h"

namespace kodiva {

// The suite's data files in the data folder.
namespace data_file {
inline constexpr const char* kIntegrations = "kestro_integrations.json";
inline constexpr const char* kBackupConfig = "kestro_backup_config.json";
inline constexpr const char* kNotifications = "kestro_notifications.json";
inline constexpr const char* kSmsLog = "kestro_sms_log.json";
inline constexpr const char* kBusiness = "kestro_business.json";
inline constexpr const char* kCustomers = "kestro_customers.json";
inline constexpr const char* kRbac = "kestro_rbac.json";
inline constexpr const char* kTickets = "kestro_tickets.json";
}  // namespace data_file

// The update state shown in the info document (guarded by the suite lock).
struct TUpdateState {
  std::string status = "up_to_date";  // up_to_date, checking, downloading, ready_to_restart, offline
  std::string latestVersion;
  std::string releaseNotes;
  std::string pendingUpdateScript;
};

// The steps of one sync cycle, in the order they run. Each is plugged in by the service
// that owns it; until then it does nothing.
enum class SyncStep { TicketPass, CloudPush, UpdateCheck };

struct TKestroTimings {
  std::chrono::milliseconds schedulerPoll{500};
  std::chrono::milliseconds schedulerTick{20000};  // the backup tick; every third one a sync cycle
  std::chrono::milliseconds syncDelay{1200};       // before a one-shot sync thread runs its cycle
};

class TKestroManager {
 public:
  using SyncStepFunction = std::function<void(TKestroManager&)>;

  // Computes the identity, creates the data, updates and backups folders and starts
  // the scheduler thread.
  TKestroManager(const std::string& appSlug, const std::string& appName, const std::string& baseDir,
                 std::uint16_t port, TKestroTimings timings = {});
  // Stops the scheduler and waits for it and for every sync thread started here.
  ~TKestroManager();
  TKestroManager(const TKestroManager&) = delete;
  TKestroManager& operator=(const TKestroManager&) = delete;

  const std::string& AppSlug() const { return appSlug_; }
  const std::string& AppName() const { return appName_; }
  const std::string& BaseDir() const { return baseDir_; }  // ends in "/"
  // The interface's files: BaseDir() + "ui/" unless an installed program reads them elsewhere.
  const std::string& UiDir() const { return uiDir_; }  // ends in "/"
  void SetUiDir(const std::string& uiDir);
  std::uint16_t Port() const { return port_; }
  // The port the server actually listens on, which is higher than Port() when the preferred
  // one was taken. Requests this program sends to itself (team sync's replay) go here.
  std::uint16_t ServedPort() const { return servedPort_; }
  void SetServedPort(std::uint16_t port) { servedPort_ = port; }
  const std::string& MachineId() const { return machineId_; }
  const std::string& LanAddress() const { return lanAddress_; }
  static const char* PlatformName();
  static std::string ApiBaseUrl();
  // The Mspace send endpoint: KESTRO_MSPACE_URL, else the stored setting, else the default.
  static std::string SmsEndpointUrl(const ordered_json* integrations);

  // The suite lock, re-entrant. Held around every load-modify-save of a data file and
  // while the update state, the hardware snapshot or the sessions are read or changed;
  // never across a network call or a process run.
  std::recursive_mutex& Lock() { return lock_; }
  TUpdateState& UpdateState() { return update_; }          // hold Lock
  std::string& HardwareSnapshot() { return hardware_; }    // hold Lock
  TSessionList& Sessions() { return sessions_; }           // hold Lock
  TPinAttemptLimiter& PinAttempts() { return pinAttempts_; }  // hold Lock; wrong PINs counted beside the sessions
  // Accounts the program signs in as itself (team sync's replay): the gate finds them beside
  // the stored users; sign-in and the staff screen never see them. Hold Lock.
  ordered_json& SystemAccounts() { return systemAccounts_; }

  // Folders and data files.
  std::string DataFolder() const { return baseDir_ + "data"; }
  std::string UpdatesFolder() const { return baseDir_ + "updates"; }
  std::string DefaultBackupFolder() const { return baseDir_ + "backups"; }
  std::string DataPath(const std::string& fileName) const { return DataFolder() + "/" + fileName; }
  std::string IntegrationsPath() const;
  std::string BackupConfigPath() const;
  std::string NotificationsPath() const;
  std::string SmsLogPath() const;
  std::string BusinessPath() const;
  std::string CustomersPath() const;
  std::string RbacPath() const;
  std::string TicketsPath() const;

  ordered_json LoadIntegrations() const;
  ordered_json LoadNotifications() const;
  ordered_json LoadSmsLog() const;
  ordered_json LoadBusiness() const;
  ordered_json LoadCustomers() const;
  void SaveIntegrations(const ordered_json& store) const;
  // Saves any data file by name, creating the data folder when it is missing. Files that
  // hold secrets are readable by the owner only.
  void SaveDataFile(const std::string& fileName, const ordered_json& value) const;

  // Sync cycles.
  void SetSyncStep(SyncStep step, SyncStepFunction function);
  // Starts a one-shot thread that runs one sync cycle after the sync delay.
  void StartSyncThread();
  // Runs one cycle unless one is already running in another thread.
  void RunSyncCycle();

  // The ledger's turn, for a restore; until one is given (a suite without a ledger) work
  // simply runs.
  void SetLedgerExclusive(std::function<void(const std::function<bool()>&)> exclusive);
  void WithLedgerHeld(const std::function<bool()>& work);

  // Starts the pending update script, if any, and forgets it.
  void LaunchPendingUpdate();

 private:
  class TKestroBgThread;
  void SchedulerBody();
  void BackupTick();
  // Waits up to the time unless the manager is stopping; true when it is.
  bool SleepUnlessStopping(std::chrono::milliseconds time);

  std::string appSlug_;
  std::string appName_;
  std::string baseDir_;
  std::string uiDir_;
  std::uint16_t port_;
  std::atomic<std::uint16_t> servedPort_;
  TKestroTimings timings_;
  std::recursive_mutex lock_;
  std::string machineId_;
  std::string lanAddress_;
  TUpdateState update_;
  std::string hardware_;
  bool syncRunning_ = false;
  TSessionList sessions_;
  TPinAttemptLimiter pinAttempts_;
  ordered_json systemAccounts_ = ordered_json::array();
  std::array<SyncStepFunction, 3> syncSteps_;
  std::function<void(const std::function<bool()>&)> ledgerExclusive_;

  std::mutex threadsMutex_;  // guards stopping_ and syncThreads_
  std::condition_variable stopSignal_;
  bool stopping_ = false;
  std::list<std::unique_ptr<TKestroBgThread>> syncThreads_;
  std::thread schedulerThread_;  // last: started once everything above exists
};

}  // namespace kodiva
