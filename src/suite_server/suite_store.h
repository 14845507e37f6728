#pragma once
// The suite server's storage: one SQLite database under the data folder, the published
// release files beside it in releases/ and the vault's copies in vault/. Safe to use from
// several request threads at once.

#include <cstdint>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sqlite.h"

namespace kodiva::suite_host {

using ordered_json = nlohmann::ordered_json;

inline constexpr const char* kDatabaseName = "suite.sqlite3";
inline constexpr const char* kReleasesFolder = "releases";
inline constexpr const char* kVaultFolder = "vault";
inline constexpr std::int64_t kMostVaultCopies = 200;  // per account and password

struct TRelease {
  std::string appSlug, os, version, releaseNotes, fileName, sha256, publishedAt;
  std::int64_t sizeBytes = 0;
};

// A ticket as received: the identity members, the sender's texts, and the reference and
// time the application kept locally when it sends a ticket again.
struct TTicket {
  std::string appSlug, appName, appVersion, os, machineId;
  std::string name, email, phone, subject, message;
  std::string clientRef, clientCreatedAt;
};

struct TErrorReport {
  std::string appSlug, appName, appVersion, os, machineId;
  std::string section, errorMessage, errorStack, url, userAgent;
};

// One push of a desktop to its team room.
struct TRoomPush {
  std::string appSlug, roomCode, passkey, machineId;
  std::string stateJson;       // the state document as pushed
  bool consumeQueue = false;
  ordered_json actionResults;  // the desktop's outcome of each action it replayed: {"id", "ok", ...}
};

// Who asks the vault: the account and the proof of the password the copies were sealed with.
struct TVaultOwner {
  std::string appSlug, account, proof;
};

struct TVaultCopy {
  std::string backupId, fileName, deviceName, appVersion, sha256, createdAt;
  std::int64_t sizeBytes = 0;
};

class TSuiteStore {
 public:
  // Creates the data folder, the releases folder and the database with its schema.
  explicit TSuiteStore(const std::string& dataDir);

  const std::string& DataDir() const { return dataDir_; }  // ends in "/"
  std::string ReleaseFilePath(const std::string& fileName) const;

  // Stores a copy of the file and its digest; publishing a version again replaces it.
  TRelease PublishRelease(const std::string& appSlug, const std::string& os, const std::string& version,
                          const std::string& sourceFile, const std::string& releaseNotes);
  // The newest version published for the app and system (by version order, not by date).
  std::optional<TRelease> LatestRelease(const std::string& appSlug, const std::string& os);
  std::optional<TRelease> FindRelease(const std::string& appSlug, const std::string& os, const std::string& version);

  // The ticket's reference. A ticket sent again (same machine, local reference, local time
  // and message) keeps the reference it got the first time and is not stored twice.
  std::string AddTicket(const TTicket& ticket);
  std::int64_t AddErrorReport(const TErrorReport& report);

  // Team rooms. A room is created by its first push, with its password kept only as a slow
  // hash; every later call must give that password, and nothing tells a wrong password from
  // a room that does not exist (nothing: refused).
  // The actions still waiting, oldest first, as {"id", "method", "path", "body"}; consumed
  // when the push asks. The state is stored and the outcomes noted against their actions.
  std::optional<ordered_json> PushToRoom(const TRoomPush& push);
  // What a member sees: {"roomCode", "updatedAt", "state", "actions"} with every action's
  // "status" ("waiting", "delivered", "applied", "refused" or "skipped") and "error".
  std::optional<ordered_json> OpenRoom(const std::string& appSlug, const std::string& roomCode,
                                       const std::string& passkey);
  // Queues {"method", "path", "body", "label"} and gives it back as OpenRoom lists it.
  std::optional<ordered_json> QueueRoomAction(const std::string& appSlug, const std::string& roomCode,
                                              const std::string& passkey, const ordered_json& action);

  // The cloud vault. A copy is stored as it came; it is found again only by its owner's
  // account with the same proof. Nothing tells a wrong proof from an unknown account or id.
  // Nothing when the owner already keeps kMostVaultCopies copies.
  std::optional<TVaultCopy> StoreVaultCopy(const TVaultOwner& owner, const std::string& machineId,
                                           const TVaultCopy& about, std::string_view bytes);
  std::vector<TVaultCopy> ListVaultCopies(const TVaultOwner& owner);  // newest first
  std::optional<TVaultCopy> FindVaultCopy(const TVaultOwner& owner, const std::string& backupId);
  std::string VaultCopyPath(const std::string& backupId) const;
  bool DeleteVaultCopy(const TVaultOwner& owner, const std::string& backupId);

  // Everything received, newest first, for the operator.
  ordered_json ListTickets();
  ordered_json ListErrorReports();

 private:
  // The room's id once the password is checked (outside the lock: the hash is slow on purpose).
  std::optional<std::int64_t> EnterRoom(const std::string& appSlug, const std::string& roomCode,
                                        const std::string& passkey);
  ordered_json RoomActions(std::int64_t roomId, bool pendingOnly);  // hold mutex_
  // The proof's slow hash under the account's salt (created for a new account only when asked).
  std::string VaultProofKey(const TVaultOwner& owner, bool createAccount);

  std::string dataDir_;
  std::mutex mutex_;  // one statement at a time on the one connection
  sql::Connection db_;
};

}  // namespace kodiva::suite_host
