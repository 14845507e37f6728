// Printers and the cash drawer on CUPS, with fake lpstat and lp on PATH, and modems found
// by probing serial devices.

#include <gtest/gtest.h>

#include "suite/devices/modem_probe.h"
#include "suite/devices/printers.h"
#include "suite/suite_fixture.h"
#include "support/fake_modem.h"

namespace kodiva::testing {
namespace {

// Sample lpstat output shared by the parsing test and by the fake lpstat of the scan test. The
// tests run the printing code against shell scripts placed on PATH, and the modem code against
// fake serial devices. AddLp installs an lp that writes its arguments and a copy of the job file
// into fake-bin, where LpArgs and LpJob read them once the reply is in. That copy is needed
// because the application has removed its own job file by then. A script has to be installed
// before the request that runs it.
constexpr const char* kLpstatOutput =
    "system default destination: Thermal80\n"
    "printer Office_Laser disabled since Sat 12 Dec 2026 09:00:00 -\n"
    "\tPaused\n"
    "printer Thermal80 is idle.  enabled since Sat 12 Dec 2026 08:00:00\n"
    "device for Office_Laser: ipp://192.168.1.20/ipp/print\n"
    "device for Thermal80: usb://EPSON/TM-T20II?serial=X1\n";

// A printer line gives the name and status, and the matching device line gives the port.
// Office_Laser is "disabled", so it is Offline; Thermal80 is idle and named on the default line,
// so it is Ready and the default. The indented "Paused" line adds no entry, and order follows the
// printer lines.
TEST(LpstatParsing, NamesPortsTheDefaultAndOfflinePrinters) {
  EXPECT_EQ(ParsePrinters(kLpstatOutput), Json::parse(R"([
      {"name":"Office_Laser","port":"ipp://192.168.1.20/ipp/print","isDefault":false,"status":"Offline"},
      {"name":"Thermal80","port":"usb://EPSON/TM-T20II?serial=X1","isDefault":true,"status":"Ready"}])"));
  EXPECT_EQ(ParsePrinters("lpstat: No destinations added.\nno system default destination\n"), Json::array());
}

// The answers still hold the echoed command before the value and OK after it, and both must be
// skipped. The IMEI accepted here has 15 digits; the run of 14 gives an empty string, as does
// ERROR for the model.
TEST(ModemAnswers, ImeiAndModelAreReadFromTheRawAnswers) {
  EXPECT_EQ(ImeiFromAnswer("AT+CGSN\r\r\n867856031234567\r\n\r\nOK\r\n"), "867856031234567");
  EXPECT_EQ(ImeiFromAnswer("\r\n12345678901234\r\nOK"), "");
  EXPECT_EQ(ModelFromAnswer("AT+GMM\r\r\nSIM800 R14.18\r\n\r\nOK\r\n"), "SIM800 R14.18");
  EXPECT_EQ(ModelFromAnswer("\r\nERROR\r\n"), "");
}

TEST(ModemProbe, OnlyDevicesThatAnswerAtAreListedWithModelAndImei) {
  FakeModem modem;
  FakeModem silent(FakeModem::Behaviour::Silent);
  // The silent device comes first and the missing one last: neither stops the probe or leaves an
  // entry in the list.
  Json modems = ProbeModems({silent.Path(), modem.Path(), "/dev/kodiva-no-such-port"});
  EXPECT_EQ(modems, Json::array({{{"model", "SIM800 R14.18"},
                                  {"port", modem.Path()},
                                  {"imei", "867856031234567"},
                                  {"status", "Ready"}}}));
}

class PrintersTest : public SuiteApiFixture {
 protected:
  // A fake lp that records its arguments and keeps a copy of the job file it was given.
  void AddLp(int exitCode = 0, const std::string& saying = "") {
    std::string folder = (dir.Path() / "fake-bin").string();
    // The job file is lp's last argument, so the second loop ends with its path in "last". The
    // folder and the saying are pasted between single quotes, so neither may contain one.
    tools.Add("lp", "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + folder + "/lp.args'\n"
                    "for a in \"$@\"; do last=\"$a\"; done\ncp \"$last\" '" + folder + "/lp.job'\n"
                    "printf '%s' '" + saying + "'\nexit " + std::to_string(exitCode));
  }
  std::string LpArgs() const { return ReadText(dir.Path() / "fake-bin/lp.args"); }
  std::string LpJob() const { return ReadText(dir.Path() / "fake-bin/lp.job"); }
  // A folder that was never created counts as empty. The path is joined as plain text, so appDir
  // has to end with a separator.
  bool UpdatesFolderIsEmpty() const {
    std::filesystem::path folder = appDir + "updates";
    return !std::filesystem::exists(folder) || std::filesystem::is_empty(folder);
  }
};

TEST_F(PrintersTest, TheScanListsPrintersAndModemsAndKeepsTheSnapshotForTheInfoDocument) {
  std::filesystem::path record = dir.Path() / "fake-bin/lpstat.args";
  // The sample text is used as printf's format string, so it must hold no percent sign or single
  // quote. The arguments are recorded one to a line, and the locale is added after them.
  tools.Add("lpstat", "printf '%s\\n' \"$@\" > '" + record.string() + "'\nprintf '" +
                          std::string(kLpstatOutput) + "'\necho \"LC_ALL=$LC_ALL\" >> '" + record.string() + "'");
  FakeModem modem;
  // The scan is called directly so that the test can name the fake modem's port.
  std::string snapshot = ScanHardware(*manager, {modem.Path()}).body;
  Json scan = Json::parse(snapshot);
  // The parser looks for English words such as "disabled", so lpstat must run with LC_ALL=C
  // whatever the user's language.
  EXPECT_EQ(ReadText(record), "-d\n-p\n-v\nLC_ALL=C\n");
  std::vector<std::string> keys;
  for (auto& [key, value] : scan.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"ok", "scannedAt", "printers", "modems"}));
  EXPECT_EQ(scan["printers"], ParsePrinters(kLpstatOutput));
  EXPECT_EQ(scan["modems"][0]["imei"], "867856031234567");
  // The info document must give back the same object, scannedAt included, which shows that it
  // serves the kept snapshot and does not scan again.
  EXPECT_EQ(Call("GET", "/api/kestro/info").json["hardware"], scan);
}

TEST_F(PrintersTest, AScanWithoutAWorkingLpstatHasNoPrintersAndStillAnswersOk) {
  tools.Add("lpstat", "echo 'lpstat: Unable to connect to server' >&2\nexit 1");
  SuiteReplyOnWire reply = Call("POST", "/api/kestro/hardware/scan");
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.json["ok"], true);
  EXPECT_EQ(reply.json["printers"], Json::array());
  // No ports are named in this request, so the modems found depend on the machine running the
  // test, and only the type can be checked.
  EXPECT_TRUE(reply.json["modems"].is_array());
}

TEST_F(PrintersTest, TextGoesToTheNamedPrinterWithALineEnding) {
  AddLp();
  SuiteReplyOnWire reply =
      Post("/api/kestro/hardware/print", {{"printerName", " Thermal80 "}, {"title", "Receipt"}, {"content", "  A1 paid  "}});
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.raw, R"({"ok":true,"message":"Sent print job cleanly to Thermal80."})");
  std::string args = LpArgs();
  // The job file's name varies after "print_", so only the start is compared. The title and the
  // trimmed printer name come before the path.
  EXPECT_TRUE(args.starts_with("-t\nReceipt\n-d\nThermal80\n" + appDir + "updates/print_")) << args;
  // The content is trimmed before the line ending is added: "  A1 paid  " becomes "A1 paid" and CR
  // LF.
  EXPECT_EQ(LpJob(), "A1 paid\r\n");
  EXPECT_TRUE(UpdatesFolderIsEmpty());
}

TEST_F(PrintersTest, WithoutContentTheTestPageGoesToTheSystemDefault) {
  AddLp();
  SuiteReplyOnWire reply = Post("/api/kestro/hardware/print", Json::object());
  EXPECT_EQ(reply.json["message"], "Sent print job cleanly to System Default Printer.");
  // With no printer named, -d is left out altogether, which leaves the choice to lp's own default.
  EXPECT_EQ(LpArgs().find("-d\n"), std::string::npos);
  std::string page = LpJob();
  EXPECT_TRUE(page.starts_with(std::string(40, '=') + "\r\n  KODIVA — RENT, WATER & KRA 7.5% MRI\r\n"
                               "  Kodiva — Rent, Water & KRA 7.5% MRI — Hardware Printer Test\r\n"))
      << page;
  EXPECT_NE(page.find("\r\nWorkstation : " + manager->MachineId() + "\r\n"), std::string::npos);
  EXPECT_NE(page.find("\r\nPrinter     : System Default\r\n"), std::string::npos);
  EXPECT_TRUE(page.ends_with("Hardware printer communication verified!\r\nPrinted by Kodiva, made by Kodiva "
                             "Software, Nairobi.\r\nhttps://kodiva.co.ke\r\n" + std::string(40, '=') + "\r\n\r\n"));
}

TEST_F(PrintersTest, ASpoolerRefusalIs422WithItsWordsAndLeavesNoJobFile) {
  AddLp(1, "lp: The printer or class does not exist.");
  SuiteReplyOnWire reply = Post("/api/kestro/hardware/print", {{"printerName", "Ghost"}, {"content", "x"}});
  EXPECT_EQ(reply.status, 422);
  EXPECT_EQ(reply.json["error"], "Printer spooler could not dispatch job (lp: The printer or class does not exist.). "
                                 "Check that a printer is connected and online.");
  EXPECT_TRUE(UpdatesFolderIsEmpty());
  // The second script fails without a word, so the error falls back to "No active printer queue"
  // inside the brackets.
  AddLp(1);
  EXPECT_EQ(Post("/api/kestro/hardware/print", {{"content", "x"}}).json["error"],
            "Printer spooler could not dispatch job (No active printer queue). Check that a printer is connected and "
            "online.");
}

TEST_F(PrintersTest, TheCashDrawerPulseGoesRawToTheStoredReceiptPrinter) {
  AddLp();
  // The drawer request names no printer, so the stored defaultPrinter decides where the pulse
  // goes.
  Post("/api/kestro/integrations", {{"defaultPrinter", "Thermal80"}});
  SuiteReplyOnWire reply = Post("/api/kestro/hardware/cash-drawer", Json::object());
  EXPECT_EQ(reply.json["message"], "Sent print job cleanly to Thermal80.");
  // The raw option keeps CUPS from filtering the bytes as text.
  EXPECT_TRUE(LpArgs().starts_with("-o\nraw\n-d\nThermal80\n"));
  // The length 6 is needed because the third byte is zero: built from the literal alone, the
  // string would end after two bytes. The exact match also shows that no line ending is added to a
  // raw job.
  EXPECT_EQ(LpJob(), std::string("\x1B\x70\x00\x19\xFA\x00", 6));
}

}  // namespace
}  // namespace kodiva::testing
