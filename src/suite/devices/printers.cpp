/*
 * Drives the CUPS command line tools: lpstat output is parsed into printer objects, and jobs are
 * written to a temporary file that lp submits. A scan combines the printers with the probed modems
 * and leaves the resulting text in the manager as the hardware snapshot. Text jobs and the drawer
 * pulse share one dispatch path and differ only in bytes and lp options. The suite lock is held
 * just for reading the default printer and storing the snapshot, not while tools or devices are
 * being waited for.
 */
#include "suite/devices/printers.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <sstream>

#include "common/clock.h"
#include "common/json_read.h"
#include "common/text.h"
#include "platform/process.h"
#include "suite/devices/messages.h"
#include "suite/devices/modem_probe.h"
#include "suite/kestro_manager.h"
#include "suite/suite_reply.h"

namespace kodiva {

namespace {

namespace msg = devices_msg;

// ESC p, drawer pin 0, on 25 and off 250 (units of 2 ms), then a zero byte.
constexpr char kCashDrawerPulse[] = {0x1B, 0x70, 0x00, 0x19, static_cast<char>(0xFA), 0x00};

// Empty means either that the prefix is missing or that nothing follows it; ParsePrinters treats
// both as no match.
std::string AfterPrefix(const std::string& line, const std::string& prefix) {
  return line.starts_with(prefix) ? line.substr(prefix.size()) : std::string();
}

// Without a space, find gives npos and the whole text is returned.
std::string FirstWord(const std::string& text) { return text.substr(0, text.find(' ')); }

// A job file of its own in the updates folder, removed when the job is done.
class JobFile {
 public:
  JobFile(const std::string& folder, const std::string& bytes) {
    std::filesystem::create_directories(folder);
    // The clock value is only a starting number for the file name; uniqueness comes from the
    // exclusive open below.
    auto tick = std::chrono::duration_cast<std::chrono::milliseconds>(
                    std::chrono::steady_clock::now().time_since_epoch())
                    .count();
    // If print_500.txt exists, O_EXCL makes the open fail with EEXIST and the loop tries
    // print_501.txt. Any other error ends in an exception, since a new number would not help.
    for (int fd = -1; fd < 0; ++tick) {
      path_ = folder + "/print_" + std::to_string(tick) + ".txt";
      // Mode 0600 keeps the job's content readable by the owner only, and O_CLOEXEC keeps the
      // descriptor out of programs started meanwhile.
      fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      if (fd < 0 && errno != EEXIST) throw std::runtime_error("Cannot write the print job " + path_);
      if (fd < 0) continue;
      // A short write counts as failure too, so a cut-off job is not printed.
      bool written = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
      ::close(fd);
      if (!written) {
        // The destructor does not run for an object whose constructor throws, so the partial file
        // has to be removed here.
        std::filesystem::remove(path_);
        throw std::runtime_error("Cannot write the print job " + path_);
      }
    }
  }
  ~JobFile() {
    std::error_code ignored;
    // The error_code form reports a failed removal without throwing, which a destructor must not
    // do.
    std::filesystem::remove(path_, ignored);
  }
  // A copy would delete the file while the other object still relies on it.
  JobFile(const JobFile&) = delete;
  JobFile& operator=(const JobFile&) = delete;
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

std::string StoredDefaultPrinter(TKestroManager& manager) {
  std::lock_guard guard(manager.Lock());
  return JsonBody(manager.LoadIntegrations()).Text("defaultPrinter", "");
}

// Sends the bytes to the printer (the system default when the name is empty) through lp.
SuiteReply Dispatch(TKestroManager& manager, const std::string& printer, const std::string& bytes,
                    const std::vector<std::string>& options) {
  // This object must outlive the lp call: its destructor removes the file on every way out. CUPS
  // has taken over the data once lp returns.
  JobFile job(manager.UpdatesFolder(), bytes);
  std::vector<std::string> argv = {"lp"};
  argv.insert(argv.end(), options.begin(), options.end());
  // Leaving out "-d" lets lp choose the system default. A drawer job for "Till" runs as lp -o raw
  // -d Till and then the file path.
  if (!printer.empty()) argv.insert(argv.end(), {"-d", printer});
  argv.push_back(job.Path());
  ProcessResult run = RunProcessCapture(argv, kPrinterToolLimitMs);
  // Success means that lp accepted the job, not that paper has come out.
  if (run.Succeeded()) return JsonReply({{"ok", true}, {"message", msg::PrintSent(printer.empty() ? msg::kSystemDefaultPrinter : printer)}});
  std::string output = Trim(run.output);
  return RefusalReply(msg::PrintFailed(output.empty() ? msg::kNoActivePrinterQueue : output), 422);
}

// The posted name comes first, then the stored default; an empty result stands for the system
// default in Dispatch.
std::string RequestedPrinter(TKestroManager& manager, const ordered_json& request) {
  return Trim(JsonBody(request).Text("printerName", StoredDefaultPrinter(manager)));
}

}  // namespace

// Works in two passes: the first collects printers, ports and the default name from the lines, the
// second joins them by name, so the order of lpstat's lines does not matter. Lines with none of
// the three beginnings are skipped.
ordered_json ParsePrinters(const std::string& lpstatOutput) {
  ordered_json printers = ordered_json::array();
  std::string defaultName;
  std::vector<std::pair<std::string, std::string>> ports;
  std::istringstream lines(lpstatOutput);
  std::string line;
  while (std::getline(lines, line)) {
    line = Trim(line);
    if (std::string rest = AfterPrefix(line, "system default destination: "); !rest.empty()) {
      defaultName = Trim(rest);
    } else if (std::string device = AfterPrefix(line, "device for "); !device.empty()) {
      // Splits at the first colon followed by a space, so colons inside the device address stay in
      // it: "Till: usb:1" gives "Till" and "usb:1".
      std::size_t colon = device.find(": ");
      if (colon != std::string::npos) ports.emplace_back(device.substr(0, colon), Trim(device.substr(colon + 2)));
    } else if (std::string printer = AfterPrefix(line, "printer "); !printer.empty()) {
      std::string name = FirstWord(printer);
      // "Till disabled since ..." leaves " disabled since ..." after the name and is reported as
      // Offline; "Till is idle." is Ready.
      bool disabled = printer.substr(name.size()).starts_with(" disabled");
      printers.push_back({{"name", name}, {"port", ""}, {"isDefault", false},
                          {"status", disabled ? msg::kPrinterOffline : msg::kPrinterReady}});
    }
  }
  for (ordered_json& printer : printers) {
    for (const auto& [name, port] : ports)
      if (name == printer["name"]) printer["port"] = port;
    // With no default line, defaultName stays empty and does not match a named printer.
    printer["isDefault"] = printer["name"] == defaultName;
  }
  return printers;
}

std::string TestPageText(const std::string& appName, const std::string& title, const std::string& machineId,
                         const std::string& printer, const std::string& timestamp) {
  const std::string doubleRule(40, '='), singleRule(40, '-');
  std::string page;
  for (const std::string& line :
       {doubleRule, "  " + ToUpper(appName), "  " + title, doubleRule, "Workstation : " + machineId,
        "Timestamp   : " + timestamp, "Printer     : " + (printer.empty() ? msg::kSystemDefault : printer),
        singleRule, std::string(msg::kTestPageVerified), std::string(msg::kTestPageCredit),
        std::string(msg::kTestPageWebsite), doubleRule})
    page += line + "\r\n";
  return page;  // the last, empty line is what follows the final CR LF
}

SuiteReply ScanHardware(TKestroManager& manager, const std::vector<std::string>& serialDevices) {
  // The C locale keeps lpstat's lines in the words the parser reads.
  ProcessResult lpstat = RunProcessCapture({"env", "LC_ALL=C", "lpstat", "-d", "-p", "-v"}, kPrinterToolLimitMs);
  // A missing or timed-out lpstat gives an empty printer list and the scan still succeeds. The
  // exit code is not looked at, so output from a run that ended with an error is parsed as well.
  ordered_json snapshot = {{"ok", true},
                           {"scannedAt", NowLocalText("%Y-%m-%d %H:%M:%S")},
                           {"printers", lpstat.started && !lpstat.timedOut ? ParsePrinters(lpstat.output)
                                                                             : ordered_json::array()},
                           {"modems", ProbeModems(serialDevices)}};
  // Tool and modem output may hold bytes that are not valid UTF-8; by default dump would throw on
  // them, while replace puts a substitute character there.
  std::string text = snapshot.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
  {
    std::lock_guard guard(manager.Lock());
    // Has to copy, because the same text is moved into the reply afterwards.
    manager.HardwareSnapshot() = text;
  }
  return JsonTextReply(std::move(text));
}

SuiteReply ScanHardware(TKestroManager& manager) { return ScanHardware(manager, SerialDeviceCandidates()); }

SuiteReply PrintText(TKestroManager& manager, const ordered_json& request) {
  JsonBody posted(request);
  std::string printer = RequestedPrinter(manager, request);
  std::string title = Trim(posted.Text("title", manager.AppName() + msg::kTestPageTitleSuffix));
  std::string content = Trim(posted.Text("content", ""));
  // Blank content is what requests the test page; the title then serves both as its heading and as
  // the job's name in the queue.
  if (content.empty())
    content = TestPageText(manager.AppName(), title, manager.MachineId(), printer, NowLocalText("%Y-%m-%d %H:%M:%S"));
  return Dispatch(manager, printer, content + "\r\n", {"-t", title});
}

SuiteReply OpenCashDrawer(TKestroManager& manager, const ordered_json& request) {
  // The pulse contains zero bytes, so the length is given explicitly; read as a C string it would
  // end after two of its six bytes. The raw option keeps print filters from altering the bytes.
  return Dispatch(manager, RequestedPrinter(manager, request), std::string(kCashDrawerPulse, sizeof kCashDrawerPulse),
                  {"-o", "raw"});
}

}  // namespace kodiva
