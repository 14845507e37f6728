#pragma once
// The two routers the API thread hands requests to.

#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>

#include "api/turn_lock.h"

namespace kodiva {

// Body limits a route declares: its request is refused (413) above them before it is read.
inline constexpr std::uint64_t kJsonBodyBytes = 4ull * 1024 * 1024;        // the JSON routes
inline constexpr std::uint64_t kStatementBodyBytes = 32ull * 1024 * 1024;  // an uploaded statement
inline constexpr std::uint64_t kBackupBodyBytes = 160ull * 1024 * 1024;    // a backup archive

using ordered_json = nlohmann::ordered_json;

// A payment a suite service has already confirmed with its payment provider, to be recorded
// as a rent receipt. It never comes from a request body, so no route can claim one.
struct TConfirmedPayment {
  std::int32_t unitId = 0;
  std::string paymentMode;
  std::string reference;  // the provider's reference, kept as the receipt's code
  double amount = 0;      // KES
  std::string notes;
};

// A route's reply. What is drawn only from rows the route has already read (a receipt's
// printed documents) may be added by finish after the request lock is released, so the
// requests waiting for the ledger need not wait for it too.
struct LedgerReply {
  LedgerReply(ordered_json jsonIn) : json(std::move(jsonIn)) {}
  LedgerReply(ordered_json jsonIn, std::function<void(ordered_json&)> finishIn)
      : json(std::move(jsonIn)), finish(std::move(finishIn)) {}
  // The whole reply, once any finishing step has run.
  ordered_json Finished() && {
    if (finish) std::exchange(finish, nullptr)(json);
    return std::move(json);
  }
  ordered_json json;
  std::function<void(ordered_json&)> finish;
};

// The ledger's JSON routes. Called under the request lock, one request at a time.
class LedgerRouter {
 public:
  virtual ~LedgerRouter() = default;
  // The application state document, shared with whoever sends it.
  virtual std::shared_ptr<const std::string> StateJson() = 0;
  // The reply of the first route matching path (and body, for routes that need one);
  // nothing when no route matches. body is null when the request carried no JSON object; a
  // route may take large texts out of it.
  virtual std::optional<LedgerReply> Route(const std::string& path, ordered_json* body) = 0;
  // The body limit of the route at path.
  virtual std::uint64_t BodyLimit(const std::string& path) const { return kJsonBodyBytes; }
  // How the route at path takes its turn. A route that always ends within a few milliseconds,
  // never giving way or running unlocked, may be run by the request before it as that one lets
  // go of the lock, instead of waking its own thread; a quick route whose writes are one
  // undoable write may also share that request's transaction (SharedWrites).
  virtual TurnLock::Work WorkAt(const std::string& path) const { return TurnLock::Work::kOwn; }
  // The transaction quick writes may share; none when they must each commit alone.
  virtual SharedTransaction* SharedWrites() { return nullptr; }
  // Called under the request lock after another connection replaced the database's tables
  // (a restore): anything kept from them must be read again.
  virtual void DatabaseReplaced() {}
  // The receipt of a confirmed payment, replied like a receipt route; nothing when this
  // ledger cannot record one.
  virtual std::optional<ordered_json> RecordConfirmedPayment(const TConfirmedPayment& payment) { return std::nullopt; }

  // Set by the API thread: a long route calls it between its steps to let the requests
  // waiting for the lock run, and holds the lock again when it returns.
  void SetGiveWay(std::function<void()> giveWay) { giveWay_ = std::move(giveWay); }
  // Set by the API thread: runs work with the lock released and holds it again before
  // returning, so a call to an outside service does not hold up every ledger request.
  void SetRunUnlocked(std::function<void(const std::function<void()>&)> runUnlocked) {
    runUnlocked_ = std::move(runUnlocked);
  }

 protected:
  void GiveWay() {
    if (giveWay_) giveWay_();
  }
  void RunUnlocked(const std::function<void()>& work) {
    if (runUnlocked_)
      runUnlocked_(work);
    else
      work();
  }

 private:
  std::function<void()> giveWay_;
  std::function<void(const std::function<void()>&)> runUnlocked_;
};

// Sends one SMS of the ledger's outbox through the configured SMS path; error is the
// sentence shown beside the message when it was not sent.
struct OutboxSendResult {
  bool sent = false;
  std::string error;
};
using OutboxSender = std::function<OutboxSendResult(const std::string& phone, const std::string& message)>;

// The suite's routes, offered every request first.
struct SuiteReply {
  std::string contentType;
  std::string body;
  int status = 200;
  std::function<void()> afterSent;  // runs once the reply has been written (a restart ends the process)
};

// Runs work while no ledger request runs. When work returns true it has replaced the
// ledger database's tables, and the ledger is told before the next request runs.
using LedgerExclusive = std::function<void(const std::function<bool()>& work)>;
// Records a confirmed payment in the ledger, in its turn with the ledger's requests.
using ConfirmedPaymentRecorder = std::function<std::optional<ordered_json>(const TConfirmedPayment&)>;

class SuiteRouter {
 public:
  virtual ~SuiteRouter() = default;
  virtual void SetConfirmedPaymentRecorder(ConfirmedPaymentRecorder recorder) {}
  virtual bool HandleSuiteRequest(const std::string& method, const std::string& path, const std::string& query,
                                  const std::string& body, SuiteReply& reply) = 0;
  // The body limit of a suite route at path; nothing for paths the suite does not serve.
  virtual std::optional<std::uint64_t> BodyLimit(const std::string& path) const { return std::nullopt; }
  // Given by the API thread, for a restore.
  virtual void SetLedgerExclusive(LedgerExclusive exclusive) {}
  // Told the port the server listens on once it does (a higher one when the preferred was taken).
  virtual void Listening(std::uint16_t port) {}
};

}  // namespace kodiva
