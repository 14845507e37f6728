#pragma once
// A serial device (a GSM modem on /dev/ttyUSB0 and the like) over termios: 115200 baud,
// 8 data bits, no parity, one stop bit, raw bytes, every wait bounded.

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kodiva {

class SerialPort {
 public:
  // Nothing when the path is not a terminal device or cannot be opened and set up.
  static std::optional<SerialPort> Open(const std::string& device);
  ~SerialPort();
  SerialPort(SerialPort&& other) noexcept;
  SerialPort& operator=(SerialPort&&) = delete;
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;

  // False when not every byte went out within the time.
  bool Write(std::string_view bytes, std::chrono::milliseconds within);
  // Collects what arrives for the time, or less once finished(collected) says so.
  std::string Read(std::chrono::milliseconds time, const std::function<bool(const std::string&)>& finished = {});

 private:
  explicit SerialPort(int fd) : fd_(fd) {}
  int fd_;
};

}  // namespace kodiva
