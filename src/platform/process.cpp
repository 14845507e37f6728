#include "platform/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>

extern char** environ;

namespace kodiva {

namespace {
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() { Reset(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int Get() const { return fd_; }
  void Reset() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};
}  // namespace

ProcessResult RunProcessCapture(const std::vector<std::string>& argv, int timeoutMs) {
  ProcessResult result;
  if (argv.empty()) return result;
  int pipeEnds[2];
  if (pipe2(pipeEnds, O_CLOEXEC) != 0) return result;
  Fd readEnd(pipeEnds[0]), writeEnd(pipeEnds[1]);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, writeEnd.Get(), 1);
  posix_spawn_file_actions_adddup2(&actions, writeEnd.Get(), 2);
  // Nothing else of ours reaches the program: a browser started here must not keep the
  // server's listening socket (and its port) after we quit.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attributes, &none);     // our blocked shutdown signals stay ours
  posix_spawnattr_setsigdefault(&attributes, &all);  // and so do the ones we ignore (SIGPIPE, SIGTTIN)
  posix_spawnattr_setpgroup(&attributes, 0);         // a group of its own, so a time-out ends its children too
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  writeEnd.Reset();
  if (rc != 0) return result;
  result.started = true;

  const bool limited = timeoutMs > 0;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limited ? timeoutMs : 0);
  auto pastDeadline = [&] { return limited && std::chrono::steady_clock::now() >= deadline; };
  auto killGroup = [&] {
    result.timedOut = true;
    kill(-pid, SIGKILL);
  };
  char buffer[4096];
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (limited && left.count() <= 0) {
      killGroup();
      break;
    }
    pollfd poller{readEnd.Get(), POLLIN, 0};
    int ready = poll(&poller, 1, limited ? static_cast<int>(left.count()) : -1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) continue;
    ssize_t n = read(readEnd.Get(), buffer, sizeof buffer);
    if (n <= 0) break;  // every writer closed: the program ended (or closed its output)
    result.output.append(buffer, static_cast<std::size_t>(n));
  }
  int status = 0;
  if (!result.timedOut) {
    // The output closed; give the program the rest of its time to exit.
    while (waitpid(pid, &status, WNOHANG) == 0) {
      if (pastDeadline()) {
        killGroup();
        break;
      }
      usleep(5000);
    }
  }
  if (result.timedOut) waitpid(pid, &status, 0);
  if (!result.timedOut && WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  return result;
}

namespace {
// The program's full path from PATH, found before forking: after fork only
// async-signal-safe calls are allowed.
std::string FindOnPath(const std::string& name) {
  if (name.find('/') != std::string::npos) return access(name.c_str(), X_OK) == 0 ? name : std::string();
  const char* path = std::getenv("PATH");
  std::string folders = path ? path : "/usr/local/bin:/usr/bin:/bin";
  std::size_t start = 0;
  while (start <= folders.size()) {
    std::size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    std::string folder = folders.substr(start, end - start);
    std::string candidate = (folder.empty() ? std::string(".") : folder) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return {};
}
}  // namespace

bool LaunchDetached(const std::vector<std::string>& argv) {
  if (argv.empty()) return false;
  std::string program = FindOnPath(argv[0]);
  if (program.empty()) return false;
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  int pipeEnds[2];  // closed by a successful exec; carries errno when the exec fails
  if (pipe2(pipeEnds, O_CLOEXEC) != 0) return false;
  Fd readEnd(pipeEnds[0]), writeEnd(pipeEnds[1]);

  // Fork twice: the middle child ends at once and is reaped here, so the program is
  // adopted by init and never lingers as our zombie.
  pid_t middle = fork();
  if (middle < 0) return false;
  if (middle == 0) {
    pid_t grandchild = fork();
    if (grandchild < 0) {
      int error = errno;
      ssize_t ignored = write(writeEnd.Get(), &error, sizeof error);
      (void)ignored;
    } else if (grandchild == 0) {
      setsid();
      sigset_t none;
      sigemptyset(&none);
      sigprocmask(SIG_SETMASK, &none, nullptr);
      // Nor the signals we ignore (SIGPIPE, SIGTTIN): an ignored disposition survives exec.
      for (int s = 1; s < 32; ++s) signal(s, SIG_DFL);
      int devNull = open("/dev/null", O_RDWR);
      if (devNull >= 0) {
        dup2(devNull, 0);
        dup2(devNull, 1);
        dup2(devNull, 2);
      }
      // The browser must not inherit our listening socket or database files: it would
      // hold the port after we stop. Only the exec-error pipe (closed on exec) stays.
      int keep = writeEnd.Get();
      close_range(3, static_cast<unsigned>(keep) - 1, 0);
      close_range(static_cast<unsigned>(keep) + 1, ~0U, 0);
      execve(program.c_str(), args.data(), environ);
      int error = errno;
      ssize_t ignored = write(writeEnd.Get(), &error, sizeof error);
      (void)ignored;
    }
    _exit(0);
  }
  writeEnd.Reset();
  int status = 0;
  while (waitpid(middle, &status, 0) < 0 && errno == EINTR) {
  }
  int childError = 0;
  ssize_t n;
  while ((n = read(readEnd.Get(), &childError, sizeof childError)) < 0 && errno == EINTR) {
  }
  return n == 0;  // end of file without an errno: the exec went through
}

}  // namespace kodiva
