#pragma once
// A GSM modem on a pseudo-terminal for tests: the code under test opens the terminal's
// device path like a serial port; a thread on the other side answers the AT dialogue.

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kodiva::testing {

class FakeModem {
 public:
  // EchoOnly repeats every byte back, as a modem with echo on does, but never gives a verdict.
  enum class Behaviour { Answer, RefuseMessages, Silent, EchoOnly };

  explicit FakeModem(Behaviour behaviour = Behaviour::Answer) : behaviour_(behaviour) {
    char name[256] = {};
    if (openpty(&controller_, &device_, name, nullptr, nullptr) != 0) throw std::runtime_error("openpty failed");
    path_ = name;
    thread_ = std::thread([this] { Serve(); });
  }
  ~FakeModem() {
    stopping_ = true;
    thread_.join();
    close(controller_);
    close(device_);
  }
  FakeModem(const FakeModem&) = delete;
  FakeModem& operator=(const FakeModem&) = delete;

  const std::string& Path() const { return path_; }
  // Every command line received, in order, and the numbers and texts of submitted messages.
  std::vector<std::string> Commands() const {
    std::lock_guard guard(mutex_);
    return commands_;
  }
  std::vector<std::string> Messages() const {
    std::lock_guard guard(mutex_);
    return messages_;
  }

 private:
  void Say(const std::string& text) const {
    if (behaviour_ == Behaviour::Answer || behaviour_ == Behaviour::RefuseMessages) (void)!write(controller_, text.data(), text.size());
  }

  void Handle(const std::string& command) {
    {
      std::lock_guard guard(mutex_);
      commands_.push_back(command);
    }
    if (command.starts_with("AT+CMGS=")) {
      if (behaviour_ == Behaviour::RefuseMessages) return Say("\r\nERROR\r\n");
      composing_ = true;
      return Say("\r\n> ");
    }
    if (command == "AT+GMM") return Say("\r\nSIM800 R14.18\r\n\r\nOK\r\n");
    if (command == "AT+CGSN") return Say("\r\n867856031234567\r\n\r\nOK\r\n");
    Say("\r\nOK\r\n");
  }

  void Serve() {
    std::string pending;
    while (!stopping_) {
      pollfd ready{controller_, POLLIN, 0};
      if (poll(&ready, 1, 20) <= 0 || !(ready.revents & POLLIN)) continue;
      char buffer[256];
      ssize_t got = read(controller_, buffer, sizeof buffer);
      if (got <= 0) continue;
      if (behaviour_ == Behaviour::EchoOnly) (void)!write(controller_, buffer, static_cast<std::size_t>(got));
      pending.append(buffer, static_cast<std::size_t>(got));
      for (;;) {
        if (composing_) {
          std::size_t end = pending.find('\x1A');
          if (end == std::string::npos) break;
          {
            std::lock_guard guard(mutex_);
            messages_.push_back(pending.substr(0, end));
          }
          pending.erase(0, end + 1);
          composing_ = false;
          Say("\r\n+CMGS: 7\r\n\r\nOK\r\n");
          continue;
        }
        std::size_t end = pending.find('\r');
        if (end == std::string::npos) break;
        std::string command = pending.substr(0, end);
        pending.erase(0, end + 1);
        while (!command.empty() && command.front() == '\n') command.erase(0, 1);
        if (!command.empty()) Handle(command);
      }
    }
  }

  Behaviour behaviour_;
  int controller_ = -1;
  int device_ = -1;  // kept open so the terminal stays up between the tested opens
  std::string path_;
  bool composing_ = false;
  mutable std::mutex mutex_;
  std::vector<std::string> commands_;
  std::vector<std::string> messages_;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

}  // namespace kodiva::testing
