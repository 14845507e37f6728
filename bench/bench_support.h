#pragma once
// What the benchmark's parts share: timing, loopback HTTP, a scratch folder, memory readings
// and the ledger served from a process of its own.

#include <sys/types.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace kodiva::bench {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double ElapsedMs(Clock::time_point start);

struct TTimings {
  std::vector<double> ms;
  double Median() const;
  double Min() const { return *std::min_element(ms.begin(), ms.end()); }
  double Max() const { return *std::max_element(ms.begin(), ms.end()); }
};

// A temporary folder removed with everything in it when the benchmark ends.
class TScratchDir {
 public:
  TScratchDir();
  ~TScratchDir();
  TScratchDir(const TScratchDir&) = delete;
  TScratchDir& operator=(const TScratchDir&) = delete;
  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

// A GET over a fresh loopback connection that must answer 200; returns the body.
std::string HttpGet(std::uint16_t port, const std::string& target);

// Memory of a process in KiB, from /proc/PID/status.
struct TMemory {
  long rssKiB = 0;      // VmRSS: everything resident
  long anonKiB = 0;     // RssAnon: the heap and stacks, without the mapped database file
  long peakKiB = 0;     // VmHWM since the last ResetPeak
};
TMemory ReadMemory(pid_t pid);
void ResetPeak(pid_t pid);

// The program's API thread over the database at dbPath, in a child process, so that its
// memory is measured apart from the benchmark's own. Stopped when destroyed.
class TServerProcess {
 public:
  TServerProcess(const std::string& dbPath, const std::string& appDir);
  ~TServerProcess();
  TServerProcess(const TServerProcess&) = delete;
  TServerProcess& operator=(const TServerProcess&) = delete;
  std::uint16_t Port() const { return port_; }
  pid_t Pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  std::uint16_t port_ = 0;
};

// A copy of the database file (after a checkpoint, so it is whole) for a run that writes.
std::string CopyDatabase(const std::string& dbPath, const fs::path& folder, const std::string& name);

}  // namespace kodiva::bench
