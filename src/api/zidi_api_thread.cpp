/*
 * Binds a port and sends each request through the guard, then the suite, the static files and
 * finally the ledger. Start runs Execute on thread_, which publishes the server under serverMutex_
 * so that StopServer can reach it from another thread. Ledger routes run under requestLock_, and
 * so does the ledger work the suite asks for through its two callbacks. The setters belong before
 * Start, because the server thread reads suite_ and uiDir_ without a lock.
 */
#include "api/zidi_api_thread.h"

#include "api/json_reply.h"
#include "api/messages.h"
#include "api/request_guard.h"
#include "api/request_json.h"
#include "common/text.h"
#include "platform/network.h"

namespace kodiva {

TZidiApiThread::TZidiApiThread(std::unique_ptr<LedgerRouter> ledger, std::string appDir, std::uint16_t port,
                               HttpLimits limits)
    : ledger_(std::move(ledger)),
      appDir_(std::move(appDir)),
      port_(port),
      limits_(limits),
      localAddresses_(LocalIPv4Addresses()) {
  if (appDir_.empty() || appDir_.back() != '/') appDir_ += '/';
  uiDir_ = appDir_ + "ui/";
  if (ledger_) {
    if (SharedTransaction* shared = ledger_->SharedWrites()) requestLock_.ShareTransactions(shared, msg::kSharedWriteLost);
    ledger_->SetGiveWay([this] { requestLock_.GiveWay(); });
    ledger_->SetRunUnlocked([this](const std::function<void()>& work) {
      // The ledger calls this while its request holds the lock. Retake's destructor takes the lock
      // back even when work throws, so the caller owns it again on either way out.
      requestLock_.unlock();
      struct Retake {
        TurnLock& lock;
        ~Retake() { lock.lock(); }
      } retake{requestLock_};
      work();
    });
  }
}

void TZidiApiThread::SetUiFolder(std::string uiDir) {
  if (uiDir.empty() || uiDir.back() != '/') uiDir += '/';
  uiDir_ = std::move(uiDir);
}

void TZidiApiThread::SetSuiteRouter(std::unique_ptr<SuiteRouter> suite) {
  suite_ = std::move(suite);
  if (!suite_) return;
  suite_->SetLedgerExclusive([this](const std::function<bool()>& work) {
    std::lock_guard lock(requestLock_);
    // A true result means the tables were replaced; the ledger is told under the same lock, before
    // another request can take its turn.
    if (work() && ledger_) ledger_->DatabaseReplaced();
  });
  suite_->SetConfirmedPaymentRecorder([this](const TConfirmedPayment& payment) -> std::optional<ordered_json> {
    std::lock_guard lock(requestLock_);
    if (!ledger_) return std::nullopt;
    return ledger_->RecordConfirmedPayment(payment);
  });
}

TZidiApiThread::~TZidiApiThread() {
  // The stop must come before the join, which would otherwise wait for a server that nobody has
  // told to end.
  StopServer();
  WaitFor();
}

void TZidiApiThread::Start() { thread_ = std::thread([this] { Execute(); }); }

void TZidiApiThread::WaitFor() {
  if (thread_.joinable()) thread_.join();
}

void TZidiApiThread::StopServer() {
  std::lock_guard lock(serverMutex_);
  // The flag covers a stop that arrives before Execute has created a server: there is nothing to
  // stop yet, so Execute checks the flag and returns.
  stopRequested_ = true;
  if (server_) server_->Stop();
}

void TZidiApiThread::Execute() {
  for (int attempt = 0; attempt < kListenAttempts; ++attempt) {
    HttpServer* server = nullptr;
    {
      // Held from the flag check until Listen returns, so StopServer finds either no server or one
      // that is already listening, never one half set up.
      std::lock_guard lock(serverMutex_);
      if (stopRequested_) return;
      server_ = std::make_unique<HttpServer>(
          [this](InboundRequest& request, HttpResponse& response) { HandleRequest(request, response); },
          [this](const std::string& path) { return BodyLimitFor(path); }, limits_);
      server = server_.get();
      try {
        port_ = server->Listen(port_);
      } catch (const std::exception&) {
        server_.reset();
        // With a preferred port of 18965 the sixteen attempts cover 18965 to 18980; if all of them
        // fail, the thread ends without a server.
        port_ = static_cast<std::uint16_t>(port_ + 1);  // the port is taken: try the next one
        continue;
      }
    }
    // The suite learns the port actually bound, which may be higher than the preferred one, before
    // requests are served.
    if (suite_) suite_->Listening(port_);
    server->Run();
    return;
  }
}

std::uint64_t TZidiApiThread::BodyLimitFor(const std::string& path) const {
  // A limit from the suite wins, then the ledger's; with no ledger the plain JSON limit applies.
  if (suite_)
    if (auto limit = suite_->BodyLimit(path)) return *limit;
  return ledger_ ? ledger_->BodyLimit(path) : kJsonBodyBytes;
}

void TZidiApiThread::HandleRequest(InboundRequest& request, HttpResponse& response) {
  if (auto refusal = CheckRequest(request, port_, localAddresses_)) {
    SendJson(DumpJson(RefusalJson(refusal->message)), refusal->status, response);
    return;
  }
  const std::string& path = request.path;
  if (suite_) {
    SuiteReply reply;
    // False means the suite does not handle this path, so the request falls through to the files
    // and the ledger.
    if (suite_->HandleSuiteRequest(request.method, path, request.query, request.body, reply)) {
      response.status = reply.status;
      response.contentType = reply.contentType;
      response.SetHeader("Connection", "close");
      response.SetHeader("Cache-Control", "no-cache");
      response.body = std::move(reply.body);
      response.afterSent = std::move(reply.afterSent);
      return;
    }
  }
  if (path.empty() || path == "/") {
    ServeStaticFile(uiDir_ + "index.html", "text/html; charset=utf-8", response);
    return;
  }
  if (path == "/fonts/fontawesome.ttf") {
    ServeStaticFile(uiDir_ + "fontawesome.ttf", "font/ttf", response);
    return;
  }
  HandleLedgerRequest(request, response);
}

// Only the ledger's own work runs under the request lock: reading the request's JSON and
// writing the reply's happen before and after it, beside the next request's turn.
void TZidiApiThread::HandleLedgerRequest(InboundRequest& request, HttpResponse& response) {
  try {
    if (ledger_ && request.path == "/api/state") {
      std::shared_ptr<const std::string> state;
      // Only a shared pointer is taken under the lock; the text it points to is sent after the
      // lock is released.
      requestLock_.Run([&] { state = ledger_->StateJson(); }, TurnLock::Work::kQuick);
      SendJson(std::move(state), 200, response);
      return;
    }
    std::optional<ordered_json> parsed;
    if (!IsBlank(request.body)) {
      std::optional<ordered_json> value = ParseRequestJson(request.body);
      // A blank body, or JSON that is not an object, leaves parsed empty, and Route then receives
      // a null pointer.
      if (value && value->is_object()) parsed = std::move(value);
      std::string().swap(request.body);  // read: a large upload is not held twice
    }
    // Stays empty when there is no ledger or Route does not know the path, and both cases are
    // answered with 404.
    std::optional<LedgerReply> reply;
    if (ledger_)
      requestLock_.Run([&] { reply = ledger_->Route(request.path, parsed ? &*parsed : nullptr); },
                       ledger_->WorkAt(request.path));
    parsed.reset();  // an upload's document is freed before the reply is written
    if (reply)
      SendJson(DumpJson(std::move(*reply).Finished()), 200, response);
    else
      SendJson(DumpJson(RefusalJson(kUnknownRequest)), 404, response);
  } catch (const SharedWriteLost& error) {
    SendJson(DumpJson(RefusalJson(error.what())), 200, response);  // as a write that failed alone is refused
  } catch (const std::exception& error) {
    SendJson(RequestErrorJson(error.what()), 500, response);
  }
}

void TZidiApiThread::ServeStaticFile(const std::string& path, const std::string& contentType,
                                     HttpResponse& response) {
  std::shared_ptr<const std::string> content = staticFiles_.Read(path);
  if (!content) {
    response.status = 404;
    response.contentType = "text/plain; charset=utf-8";
    response.body = "Not found";
    return;
  }
  response.status = 200;
  response.contentType = contentType;
  response.SetHeader("Connection", "close");
  // Fonts may be cached for a day (86400 seconds), while the page must be checked again on each
  // load so that a changed interface shows at once.
  response.SetHeader("Cache-Control", contentType.starts_with("font/") ? "public, max-age=86400" : "no-cache");
  response.sharedBody = std::move(content);
}

}  // namespace kodiva
