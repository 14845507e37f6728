// SMS through a GSM modem: the AT dialogue against a fake modem on a pseudo-terminal, and
// the SMS route's choice between the modem and the gateway.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "suite/messaging/messaging_fixture.h"
#include "suite/messaging/modem.h"
#include "support/fake_modem.h"

namespace kodiva::testing {
namespace {

using namespace std::chrono_literals;

TEST(ModemDialogue, AnAnsweringModemGetsTextModeTheNumberAndTheMessageEndedByCtrlZ) {
  FakeModem modem;
  EXPECT_EQ(SendOneSms(modem.Path(), "+254712345678", "Tenant's rent \"June\""), ModemOutcome::Sent);
  EXPECT_EQ(modem.Commands(), (std::vector<std::string>{"AT+CMGF=1", "AT+CMGS=\"+254712345678\""}));
  EXPECT_EQ(modem.Messages(), (std::vector<std::string>{"Tenant's rent \"June\""}));
}

TEST(ModemDialogue, ErrorSilenceAndNonTerminalsAreNotSent) {
  FakeModem refusing(FakeModem::Behaviour::RefuseMessages);
  EXPECT_EQ(SendOneSms(refusing.Path(), "+254712345678", "hi"), ModemOutcome::Refused);
  EXPECT_TRUE(refusing.Messages().empty());

  FakeModem silent(FakeModem::Behaviour::Silent);
  TModemTimings quick{50ms, 50ms, 300ms, 500ms};
  EXPECT_EQ(SendOneSms(silent.Path(), "+254712345678", "hi", quick), ModemOutcome::NoAnswer);

  TempDir dir;
  std::string file = dir / "not-a-port";
  std::ofstream(file) << "x";
  EXPECT_EQ(SendOneSms(file, "+254712345678", "hi"), ModemOutcome::CannotOpen);
  EXPECT_EQ(SendOneSms(dir / "missing", "+254712345678", "hi"), ModemOutcome::CannotOpen);
}

TEST(ModemDialogue, TheEchoOfAMessageThatMentionsOkOrErrorIsNotTheVerdict) {
  FakeModem echoing(FakeModem::Behaviour::EchoOnly);
  TModemTimings quick{50ms, 50ms, 300ms, 500ms};
  EXPECT_EQ(SendOneSms(echoing.Path(), "+254712345678", "Rent paid OK, no ERROR", quick), ModemOutcome::NoAnswer);
}

TEST(ModemRecipients, CommasSplitOutsideQuotationMarks) {
  EXPECT_EQ(SplitRecipients(" 0712345678 ,\"0700 000,001\", abc"),
            (std::vector<std::string>{"0712345678", "0700 000,001", "abc"}));
  EXPECT_EQ(SerialDevicePath("ttyUSB0"), "/dev/ttyUSB0");
  EXPECT_EQ(SerialDevicePath(" /dev/ttyACM1 "), "/dev/ttyACM1");
}

class SmsRouteTest : public MessagingFixture {};

TEST_F(SmsRouteTest, TheModemSendsEachNormalisedRecipientAndLogsTheCount) {
  FakeModem modem;
  StoreSettings({{"modemPort", "/dev/ttyUSB9"}});
  SuiteReplyOnWire reply = Post("/api/kestro/sms/send", {{"recipients", "0712345678, abc, +254700000001"},
                                                         {"message", "Rent's due"},
                                                         {"channel", " Modem "},
                                                         {"modemPort", modem.Path()}});
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.json["ok"], true);
  EXPECT_EQ(reply.json["channel"], "modem");
  EXPECT_EQ(reply.json["sentCount"], 2);
  EXPECT_EQ(reply.json["totalCount"], 3);
  std::vector<std::string> commands = modem.Commands();
  EXPECT_EQ(std::count(commands.begin(), commands.end(), "AT+CMGS=\"+254712345678\""), 1);
  EXPECT_EQ(std::count(commands.begin(), commands.end(), "AT+CMGS=\"+254700000001\""), 1);
  EXPECT_EQ(modem.Messages(), (std::vector<std::string>{"Rent's due", "Rent's due"}));
  Json entry = manager->LoadSmsLog()[0];
  EXPECT_EQ(entry["status"], "Sent");
  EXPECT_EQ(entry["recipients"], 3);
  EXPECT_NE(entry["channel"].get<std::string>().find(modem.Path()), std::string::npos);
  EXPECT_TRUE(provider.Requests().empty());
}

TEST_F(SmsRouteTest, TheStoredDefaultChannelAndPortAreUsedWhenTheRequestGivesNone) {
  FakeModem modem;
  StoreSettings({{"defaultSmsChannel", "modem"}, {"modemPort", modem.Path()}});
  EXPECT_EQ(Post("/api/kestro/sms/send", {{"recipient", "0712345678"}, {"message", "hi"}}).json["sentCount"], 1);
  EXPECT_EQ(modem.Messages().size(), 1u);

  // "MSpace" as the channel goes to the gateway instead.
  StoreSettings({{"mspaceApiKey", "k"}, {"mspaceUsername", "u"}, {"mspaceSenderId", "S"}});
  Answer(200, R"({"message":[{"status":111}]})");
  EXPECT_EQ(Post("/api/kestro/sms/send", {{"recipient", "0712345678"}, {"message", "hi"}, {"channel", "MSpace"}})
                .json["channel"],
            "mspace");
  EXPECT_EQ(OnlyRequest().Header("apikey"), "k");
  EXPECT_EQ(modem.Messages().size(), 1u);
}

TEST_F(SmsRouteTest, RefusalsOfTheModemPath) {
  StoreSettings({{"defaultSmsChannel", "modem"}});
  SuiteReplyOnWire missing = Post("/api/kestro/sms/send", {{"recipients", " "}, {"message", "hi"}});
  EXPECT_EQ(missing.status, 422);
  EXPECT_EQ(missing.json["error"], "Recipient phone number(s) and SMS message text are required.");

  SuiteReplyOnWire noPort = Post("/api/kestro/sms/send", {{"recipients", "0712345678"}, {"message", "hi"}});
  EXPECT_EQ(noPort.status, 422);
  EXPECT_NE(noPort.json["error"].get<std::string>().find("Scan the connected hardware"), std::string::npos);

  FakeModem refusing(FakeModem::Behaviour::RefuseMessages);
  SuiteReplyOnWire refused = Post("/api/kestro/sms/send", {{"recipients", "0712345678, junk"},
                                                           {"message", "hi"},
                                                           {"modemPort", refusing.Path()}});
  EXPECT_EQ(refused.status, 422);
  EXPECT_NE(refused.json["error"].get<std::string>().find(refusing.Path() + " did not respond to AT+CMGS"),
            std::string::npos);
  EXPECT_EQ(manager->LoadSmsLog(), Json::array());
}

}  // namespace
}  // namespace kodiva::testing
