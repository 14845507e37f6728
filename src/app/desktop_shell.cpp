#include "app/desktop_shell.h"

#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <thread>
#include <vector>

#include "app/controller_window.h"
#include "app/embedded_window.h"
#include "common/text.h"
#include "platform/executable_folder.h"
#include "platform/network.h"
#include "platform/process.h"

namespace kodiva {

namespace {

constexpr const char* kHeadlessSwitches[] = {"--headless", "--headless-server", "--server-only"};
sigset_t ShutdownSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGHUP);  // the terminal closed: quit in order, as when asked to stop
  return set;
}

// xdg-open may take seconds: it is started without waiting, so the controller never stops for it.
void OpenBrowser(const std::string& url) { LaunchDetached({"xdg-open", url}); }

// A program started in the background of a shell must not read the terminal (it would
// be stopped, and the server with it); it reads only while it is the foreground job.
bool OwnsTerminal() {
  pid_t foreground = tcgetpgrp(STDIN_FILENO);
  return foreground != -1 && foreground == getpgrp();
}

void WaitForShutdownSignal() {
  sigset_t set = ShutdownSignals();
  int received = 0;
  while (sigwait(&set, &received) != 0) {
  }
}

void RunHeadless(const std::string& url) {
  std::cout << kHeadlessConsoleLine << url << std::endl;  // endl flushes: scripts wait for this line
  WaitForShutdownSignal();
}

// The controller window beside the user's browser; without a display its console
// stand-in with the same texts and actions; without a terminal either, head-less.
void RunController(const std::string& title, const std::string& url) {
  if (RunControllerWindow(ExecutableFolder(), title, url, [&url] { OpenBrowser(url); })) return;
  if (!isatty(STDIN_FILENO)) {
    RunHeadless(url);
    return;
  }
  OpenBrowser(url);
  std::cout << ControllerTitle(title) << "\n" << ControllerText(title, url) << "\n\n"
            << "  1  " << kOpenButton << "\n"
            << "  2  " << kQuitButton << "\n"
            << "> " << std::flush;

  sigset_t set = ShutdownSignals();
  int signals = signalfd(-1, &set, SFD_CLOEXEC);
  std::string pending;
  for (;;) {
    bool reading = OwnsTerminal();
    pollfd watched[2] = {{signals, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    // Look again now and then whether the terminal has moved to or from the foreground.
    if (poll(watched, reading ? 2 : 1, 500) < 0) continue;
    if (watched[0].revents & POLLIN) break;
    if (!reading || !(watched[1].revents & (POLLIN | POLLHUP))) continue;
    char buffer[256];
    ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN || (errno == EIO && !OwnsTerminal()))) continue;
    if (n <= 0) break;  // the terminal went away: quit as if asked to
    pending.append(buffer, static_cast<std::size_t>(n));
    std::size_t end;
    bool quit = false;
    while ((end = pending.find('\n')) != std::string::npos) {
      std::string choice = ToLower(Trim(pending.substr(0, end)));
      pending.erase(0, end + 1);
      if (choice == "1" || choice == "o" || choice == "open") OpenBrowser(url);
      if (choice == "2" || choice == "q" || choice == "quit") quit = true;
      if (!quit) std::cout << "> " << std::flush;
    }
    if (quit) break;
  }
  if (signals >= 0) close(signals);
}

}  // namespace

std::string LocalUrl(std::uint16_t port) { return "http://127.0.0.1:" + std::to_string(port) + "/"; }

std::uint16_t ParsePort(const std::string& url, std::uint16_t fallbackPort) {
  std::string rest = url;
  if (std::size_t scheme = rest.find("://"); scheme != std::string::npos) rest = rest.substr(scheme + 3);
  std::size_t colon = rest.find(':');
  if (colon == std::string::npos) return fallbackPort;
  rest = rest.substr(colon + 1);
  if (std::size_t slash = rest.find('/'); slash != std::string::npos) rest = rest.substr(0, slash);
  std::string digits = Trim(rest);
  long value = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (ec != std::errc() || end != digits.data() + digits.size() || digits.empty() || value < 1 || value > 65535)
    return fallbackPort;
  return static_cast<std::uint16_t>(value);
}

std::string WaitForServer(const std::string& url, int budgetMs) {
  std::uint16_t base = ParsePort(url, 19000);
  for (int elapsed = 0; elapsed < budgetMs; elapsed += 40) {
    for (int i = 0; i <= 15; ++i) {
      auto port = static_cast<std::uint16_t>(base + i);
      if (CanConnect(port)) return LocalUrl(port);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
  }
  return url;
}

bool IsHeadless(const std::vector<std::string>& arguments, const char* headlessVariable) {
  for (const std::string& argument : arguments) {
    std::string normal = ToLower(Trim(argument));
    for (const char* headlessSwitch : kHeadlessSwitches)
      if (normal == headlessSwitch) return true;
  }
  return headlessVariable && ToUpper(headlessVariable) == "1";
}

void BlockShutdownSignals() {
  sigset_t set = ShutdownSignals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  signal(SIGPIPE, SIG_IGN);
  signal(SIGTTIN, SIG_IGN);  // a read from the terminal in the background fails instead of stopping us
}

void RunDesktopShell(const std::string& title, const std::string& url, int width, int height, bool headless) {
  std::string found = WaitForServer(url, 6500);
  if (headless) {
    RunHeadless(found);
    return;
  }
  if (RunEmbedded(ExecutableFolder(), title, found, width, height)) return;
  RunController(title, found);
}

}  // namespace kodiva
