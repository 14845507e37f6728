/*
 * Opens a terminal device in raw mode and moves bytes through a non-blocking descriptor that one
 * SerialPort owns. Write and Read each fix a deadline at the start and use poll to wait for the
 * time left, so many small pieces cannot stretch the total.
 */
#include "platform/serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

namespace kodiva {

namespace {

using Clock = std::chrono::steady_clock;

// Clamped at 0 because poll takes a negative time as "wait for ever". Fractions are cut, so 0.7 ms
// left counts as none.
int MillisecondsLeft(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

bool ConfigureRaw(int fd) {
  termios settings{};
  if (tcgetattr(fd, &settings) != 0) return false;
  cfmakeraw(&settings);
  settings.c_cflag &= ~(PARENB | CSTOPB | CSIZE | CRTSCTS);
  // CLOCAL ignores the modem control lines, and CREAD turns the receiver on.
  settings.c_cflag |= CS8 | CLOCAL | CREAD;
  cfsetispeed(&settings, B115200);
  cfsetospeed(&settings, B115200);
  return tcsetattr(fd, TCSANOW, &settings) == 0;
}

}  // namespace

std::optional<SerialPort> SerialPort::Open(const std::string& device) {
  // Only character devices: a request naming a file or a pipe must not open it.
  struct stat info{};
  if (stat(device.c_str(), &info) != 0 || !S_ISCHR(info.st_mode)) return std::nullopt;
  int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  // From here port owns the descriptor, so the failing return below closes it too.
  SerialPort port(fd);
  if (!isatty(fd) || !ConfigureRaw(fd)) return std::nullopt;
  // Drops bytes queued before this opening, so the first Read does not begin with stale input.
  tcflush(fd, TCIOFLUSH);
  return port;
}

SerialPort::~SerialPort() {
  if (fd_ >= 0) ::close(fd_);
}

// The -1 keeps the moved-from object's destructor from closing the descriptor now held here.
SerialPort::SerialPort(SerialPort&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

bool SerialPort::Write(std::string_view bytes, std::chrono::milliseconds within) {
  Clock::time_point deadline = Clock::now() + within;
  while (!bytes.empty()) {
    ssize_t written = ::write(fd_, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
      continue;
    }
    // A full output queue or an interrupted call is no failure; both go on to the wait below.
    if (written < 0 && errno != EAGAIN && errno != EINTR) return false;
    pollfd waitFor{fd_, POLLOUT, 0};
    if (MillisecondsLeft(deadline) == 0 || poll(&waitFor, 1, MillisecondsLeft(deadline)) <= 0) return false;
  }
  return true;
}

std::string SerialPort::Read(std::chrono::milliseconds time, const std::function<bool(const std::string&)>& finished) {
  std::string collected;
  Clock::time_point deadline = Clock::now() + time;
  for (;;) {
    // Asked before the first wait as well, so finished must cope with empty text. It sees all
    // bytes so far, so an ending split over two reads is still found.
    if (finished && finished(collected)) return collected;
    int left = MillisecondsLeft(deadline);
    if (left == 0) return collected;
    pollfd waitFor{fd_, POLLIN, 0};
    int ready = poll(&waitFor, 1, left);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return collected;
    char buffer[512];
    ssize_t got = ::read(fd_, buffer, sizeof buffer);
    if (got > 0) {
      collected.append(buffer, static_cast<std::size_t>(got));
    } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
      return collected;  // the device went away
    }
  }
}

}  // namespace kodiva
