/*
 * Supplies what the benchmarks time and measure with: clock readings, a scratch folder, memory
 * figures from /proc, and a ledger server in a forked child. The child reports its port through a
 * pipe, and the parent then reaches it over loopback HTTP and can read its memory by pid. Setup
 * failures and replies other than 200 are thrown as runtime_error.
 */
#include "bench_support.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "api/ledger_routes.h"
#include "api/zidi_api_thread.h"
#include "ledger/zidi_db.h"
#include "platform/network.h"
#include "support/http_client.h"

namespace kodiva::bench {

double ElapsedMs(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Sorts a copy, so ms keeps the order of the rounds. An even count averages the middle two: 4, 1,
// 3, 2 gives 2.5. Needs at least one timing.
double TTimings::Median() const {
  std::vector<double> sorted = ms;
  std::sort(sorted.begin(), sorted.end());
  std::size_t n = sorted.size();
  return n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
}

TScratchDir::TScratchDir() {
  // mkdtemp overwrites the six X in place, so pattern holds the real folder name afterwards.
  std::string pattern = (fs::temp_directory_path() / "kodiva_bench_XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary folder");
  path_ = pattern;
}

TScratchDir::~TScratchDir() {
  // With an error_code, a failed removal does not throw out of the destructor.
  std::error_code ec;
  fs::remove_all(path_, ec);
}

std::string HttpGet(std::uint16_t port, const std::string& target) {
  testing::HttpResult reply = testing::HttpCall(port, "GET", target);
  if (reply.status != 200) throw std::runtime_error(target + " answered " + std::to_string(reply.status));
  return std::move(reply.body);
}

TMemory ReadMemory(pid_t pid) {
  TMemory memory;
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    std::istringstream fields(line);
    std::string name;
    long kib = 0;
    fields >> name >> kib;
    if (name == "VmRSS:") memory.rssKiB = kib;
    else if (name == "RssAnon:") memory.anonKiB = kib;
    else if (name == "VmHWM:") memory.peakKiB = kib;
  }
  return memory;
}

void ResetPeak(pid_t pid) { std::ofstream("/proc/" + std::to_string(pid) + "/clear_refs") << "5"; }

TServerProcess::TServerProcess(const std::string& dbPath, const std::string& appDir) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) throw std::runtime_error("pipe failed");
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    close(pipeEnds[0]);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);  // every thread started below inherits the mask
    int code = 0;
    try {
      TZidiDB db(dbPath);
      TZidiApiThread api(MakeLedgerRoutes(db, appDir), appDir, 0);
      api.Start();
      // Sleeps at most 500 times 10 ms, about five seconds in all, until the port accepts
      // connections.
      for (int i = 0; i < 500 && (api.Port() == 0 || !CanConnect(api.Port())); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      std::uint16_t port = api.Port();
      if (write(pipeEnds[1], &port, sizeof port) != sizeof port) _exit(3);
      int signal = 0;
      sigwait(&stop, &signal);
      api.StopServer();
      api.WaitFor();
    } catch (const std::exception&) {
      code = 4;
    }
    // _exit skips the exit handlers and the buffered output that the child inherited from its
    // parent.
    _exit(code);
  }
  // With the parent's write end closed, read returns 0 if the child dies before sending a port;
  // left open, read would wait forever.
  close(pipeEnds[1]);
  std::uint16_t port = 0;
  ssize_t got = read(pipeEnds[0], &port, sizeof port);
  close(pipeEnds[0]);
  if (got != sizeof port || port == 0) throw std::runtime_error("the server process did not start");
  port_ = port;
}

TServerProcess::~TServerProcess() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  int status = 0;
  waitpid(pid_, &status, 0);
}

std::string CopyDatabase(const std::string& dbPath, const fs::path& folder, const std::string& name) {
  { TZidiDB checkpoint(dbPath); }  // closing checkpoints the write-ahead log into the file
  fs::path target = folder / name / "kodiva.sqlite3";
  fs::create_directories(target.parent_path());
  fs::copy_file(dbPath, target, fs::copy_options::overwrite_existing);
  // What earlier parts wrote goes to disk now, not in the middle of the part timed next.
  ::sync();
  return target.string();
}

}  // namespace kodiva::bench
