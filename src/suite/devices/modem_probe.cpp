/*
 * Turns a list of serial device paths into JSON descriptions of the modems among them. Devices are
 * probed one after another, so their waiting times add up. Each is opened and greeted first, and
 * only one that answers OK is asked for details, which the two answer parsers cut out of the raw
 * text.
 */
#include "suite/devices/modem_probe.h"

#include <glob.h>

#include <cctype>
#include <chrono>

#include "common/text.h"
#include "platform/serial_port.h"
#include "suite/devices/messages.h"

namespace kodiva {

namespace {

using std::chrono::milliseconds;

// For a device that answers, these limits add up to 3 x 500 ms for writing and 300 + 180 + 220 ms
// for reading, 2200 ms in all.
constexpr milliseconds kWriteLimit{500};
constexpr milliseconds kAtWait{300};
constexpr milliseconds kModelWait{180};
constexpr milliseconds kImeiWait{220};

// Passed to Read with the time limit; ERROR counts as an end too, because a refused command gets
// no OK.
bool Finished(const std::string& answer) {
  return answer.find("OK") != std::string::npos || answer.find("ERROR") != std::string::npos;
}

// A failed write gives an empty answer, which Probe handles like silence.
std::string Ask(SerialPort& port, const std::string& command, milliseconds wait) {
  if (!port.Write(command + "\r\n", kWriteLimit)) return {};
  return port.Read(wait, Finished);
}

void RemoveAll(std::string& text, const std::string& piece) {
  // The search resumes at the place of the cut, where the following text has moved up. The piece
  // must not be empty, or the loop would not end.
  for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at)) text.erase(at, piece.size());
}

std::optional<ordered_json> Probe(const std::string& device) {
  std::optional<SerialPort> port = SerialPort::Open(device);
  if (!port) return std::nullopt;
  // Plain serial ports with nothing attached stay silent: only a device that answers is a modem.
  if (Ask(*port, "AT", kAtWait).find("OK") == std::string::npos) return std::nullopt;
  std::string model = ModelFromAnswer(Ask(*port, "AT+GMM", kModelWait));
  std::string imei = ImeiFromAnswer(Ask(*port, "AT+CGSN", kImeiWait));
  // A modem that does not tell its model is still listed, under a name made from its port; its
  // IMEI may be empty.
  return ordered_json{{"model", model.empty() ? devices_msg::SerialModemModel(device) : model},
                      {"port", device},
                      {"imei", imei},
                      {"status", devices_msg::kModemReady}};
}

}  // namespace

std::vector<std::string> SerialDeviceCandidates() {
  std::vector<std::string> devices;
  for (const char* pattern : {"/dev/ttyUSB*", "/dev/ttyACM*", "/dev/ttyS*"}) {
    glob_t found{};
    if (glob(pattern, 0, nullptr, &found) == 0)
      for (std::size_t i = 0; i < found.gl_pathc; ++i) devices.emplace_back(found.gl_pathv[i]);
    // Runs whether or not the pattern matched; the paths were copied into strings before.
    globfree(&found);
  }
  return devices;
}

ordered_json ProbeModems(const std::vector<std::string>& devices) {
  ordered_json modems = ordered_json::array();
  for (const std::string& device : devices)
    if (auto modem = Probe(device)) modems.push_back(std::move(*modem));
  return modems;
}

std::string ImeiFromAnswer(const std::string& answer) {
  std::size_t run = 0;
  for (std::size_t i = 0; i < answer.size(); ++i) {
    // Any other character restarts the count. With digits starting at index 2, the run reaches 15
    // at i = 16, and the cut starts at 16 - 14 = 2.
    run = std::isdigit(static_cast<unsigned char>(answer[i])) ? run + 1 : 0;
    if (run == 15) return answer.substr(i - 14, 15);
  }
  return {};
}

std::string ModelFromAnswer(const std::string& answer) {
  if (answer.find("ERROR") != std::string::npos) return {};
  std::string model = answer;
  // "AT+GMM\r\r\nABC100\r\n\r\nOK\r\n" becomes "ABC100".
  for (const char* piece : {"AT+GMM", "OK", "\r", "\n"}) RemoveAll(model, piece);
  return Trim(model);
}

}  // namespace kodiva
