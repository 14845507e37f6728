// Support tickets, provider requests and error reports end to end: the local routes over real
// HTTP, sending to a real kestro-suite-server on loopback (or to nobody, or to a stand-in
// that holds a send back), and the ticket pass of the sync cycle.

#include <gtest/gtest.h>

#include <condition_variable>
#include <regex>

#include "api/json_reply.h"
#include "suite/support/support_requests.h"
#include "support/free_port.h"
#include "support/scoped_env.h"
#include "suite/suite_fixture.h"
#include "support/suite_server_process.h"
#include "support/threaded_stub_server.h"

namespace kodiva::testing {
namespace {

const Json kTicket = {{"name", "Wanjiku"}, {"email", "w@example.com"}, {"phone", ""}, {"subject", "Receipts"},
                      {"message", "The printer cuts the receipt short."}};

// A loopback port on which the test starts nothing, so a send fails as it would offline.
std::string NobodyListening() { return "http://127.0.0.1:" + std::to_string(FreePort()); }

class SupportTest : public SuiteApiFixture {
 protected:
  Json KeptTickets() { return Json::parse(ReadText(DataFile("kestro_tickets.json")), nullptr, false); }
  // Gives the manager the steps its sync cycle runs; tests that call RunSyncCycle need it first.
  void PlugSteps() { PlugSyncSteps(*manager, TUpdateTarget{dir / "install/kodiva", {}, true}); }
};

TEST_F(SupportTest, TicketIsSentAtOnceWhenTheSuiteServerIsReachable) {
  std::string data = dir / "suite-data";
  SuiteServerProcess server(data);
  ScopedEnv base("KESTRO_API_BASE", server.BaseUrl());

  SuiteReplyOnWire reply = Post("/api/kestro/support-ticket", kTicket);
  ASSERT_EQ(reply.status, 200) << reply.raw;
  EXPECT_EQ(reply.json["ok"], true);
  EXPECT_EQ(reply.json["synced"], true);
  // The number comes from the server's answer, and the reply, the kept file and the server's own
  // store must all agree on it. A ticket that could not be sent gets a TCK-LOCAL number instead.
  std::string ref = reply.json["ticketRef"];
  EXPECT_TRUE(std::regex_match(ref, std::regex(R"(TCK-\d{8}-\d{6})"))) << ref;

  Json kept = KeptTickets();
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0]["ticketRef"], ref);
  EXPECT_EQ(kept[0]["synced"], true);
  EXPECT_EQ(kept[0]["machine_id"], manager->MachineId());
  Json stored = StoredTickets(data);
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0]["ticket_ref"], ref);
  EXPECT_EQ(stored[0]["os"], "linux-x64");
  EXPECT_EQ(stored[0]["message"], "The printer cuts the receipt short.");

  // The info document lists the kept tickets for the Support screen.
  Json info = Call("GET", "/api/kestro/info").json;
  ASSERT_EQ(info["tickets"].size(), 1u);
  EXPECT_EQ(info["tickets"][0]["ticketRef"], ref);
}

TEST_F(SupportTest, TicketWrittenOfflineIsKeptAndSentByTheNextSyncCycle) {
  PlugSteps();
  {
    ScopedEnv base("KESTRO_API_BASE", NobodyListening());
    SuiteReplyOnWire reply = Post("/api/kestro/support-ticket", kTicket);
    ASSERT_EQ(reply.status, 200) << reply.raw;
    // Keeping the ticket counts as success, so the caller gets 200 and learns from synced that it
    // has yet to go out.
    EXPECT_EQ(reply.json["synced"], false);
    EXPECT_TRUE(std::regex_match(std::string(reply.json["ticketRef"]), std::regex(R"(TCK-LOCAL-\d{6})")));
    manager->RunSyncCycle();  // still nobody there: the ticket stays unsent
    EXPECT_EQ(KeptTickets()[0]["synced"], false);
  }
  std::string data = dir / "suite-data";
  SuiteServerProcess server(data);
  ScopedEnv base("KESTRO_API_BASE", server.BaseUrl());
  manager->RunSyncCycle();

  Json kept = KeptTickets();
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0]["synced"], true);
  Json stored = StoredTickets(data);
  ASSERT_EQ(stored.size(), 1u);
  // The server files the number kept here as client_ref, which lets the two copies of the ticket
  // be matched.
  EXPECT_EQ(stored[0]["client_ref"], kept[0]["ticketRef"]);
  manager->RunSyncCycle();  // a synced ticket is not sent again
  EXPECT_EQ(StoredTickets(data).size(), 1u);
}

// The pass reads the file, sends without the lock, and writes back; a ticket the route
// stores while the pass's send is held back must survive that write-back.
TEST_F(SupportTest, TicketWrittenDuringAPassIsNeverLost) {
  std::mutex mutex;
  std::condition_variable changed;
  bool passSending = false, release = false;
  int requests = 0;
  // The stub has to answer requests in parallel: the route's send must go through while the pass's
  // is held. Waiting on the condition variable gives up the mutex, so the second request can
  // enter.
  ThreadedStubServer stub([&](const InboundRequest& request, HttpResponse& response) {
    std::unique_lock guard(mutex);
    // The first request is surely the pass's, because the offline ticket below goes to a port with
    // no listener and does not reach the stub.
    bool first = ++requests == 1;
    if (first) {  // the pass's send: hold it until the route has stored its ticket
      passSending = true;
      changed.notify_all();
      changed.wait(guard, [&] { return release; });
    }
    SendJson(R"({"ok":true,"ticket_ref":"TCK-SERVER-)" + std::to_string(requests) + "\"}", 200, response);
  });
  {
    ScopedEnv base("KESTRO_API_BASE", NobodyListening());
    Json offline = kTicket;
    offline["message"] = "Written offline.";
    Post("/api/kestro/support-ticket", offline);
  }
  ScopedEnv base("KESTRO_API_BASE", stub.BaseUrl());
  auto releasePass = [&] {
    std::lock_guard guard(mutex);
    release = true;
    changed.notify_all();
  };
  // From here to the join no check may leave the test early: destroying a thread that is still
  // joinable ends the whole program. That is why the wait's result is kept in held and asserted
  // only after the join.
  std::thread pass([&] { RunTicketPass(*manager); });
  bool held;
  {
    std::unique_lock guard(mutex);
    // The time limit turns a pass that never sends into a failed test rather than a hang. Because
    // the flag is tested too, a signal given before the wait began is not missed.
    held = changed.wait_for(guard, std::chrono::seconds(20), [&] { return passSending; });
  }
  if (held) {
    Json during = kTicket;
    during["message"] = "Written during the pass.";
    SuiteReplyOnWire reply = Post("/api/kestro/support-ticket", during);
    EXPECT_EQ(reply.json["ticketRef"], "TCK-SERVER-2");
  }
  // Done even when nothing was held, so that a pass arriving late cannot block the join.
  releasePass();
  pass.join();
  ASSERT_TRUE(held) << "the pass never sent the kept ticket";

  Json kept = KeptTickets();
  ASSERT_EQ(kept.size(), 2u) << kept.dump();
  // The newest ticket stands first. A pass that wrote back the list it had read at its start would
  // leave only the offline ticket here.
  EXPECT_EQ(kept[0]["message"], "Written during the pass.");
  EXPECT_EQ(kept[0]["synced"], true);
  EXPECT_EQ(kept[1]["message"], "Written offline.");
  EXPECT_EQ(kept[1]["synced"], true);
}

TEST_F(SupportTest, IncompleteRequestsAreRefusedAndNeitherSentNorKept) {
  std::string data = dir / "suite-data";
  // A reachable server is running, so an empty store proves that the refused tickets were not
  // sent.
  SuiteServerProcess server(data);
  ScopedEnv base("KESTRO_API_BASE", server.BaseUrl());
  struct Case {
    const char* path;
    Json body;
    int status;
    std::string error;
  };
  // A field of spaces counts as missing. The ticket route refuses with status 200 and ok false,
  // the provider route with 422, so callers have to look at ok and not only at the status.
  const Case cases[] = {
      {"/api/kestro/support-ticket", {{"name", " "}, {"email", "a@b.c"}, {"message", "Help"}}, 200,
       suite_msg::kTicketNeedsNameAndMessage},
      {"/api/kestro/support-ticket", {{"name", "A"}, {"email", "a@b.c"}}, 200, suite_msg::kTicketNeedsNameAndMessage},
      {"/api/kestro/support-ticket", {{"name", "A"}, {"message", "Help"}, {"email", " "}}, 200,
       suite_msg::kTicketNeedsContact},
      {"/api/kestro/provider-request", {{"channel", "SMS"}, {"providerName", "  "}}, 422,
       suite_msg::kProviderNameNeeded},
  };
  for (const Case& c : cases) {
    SuiteReplyOnWire reply = Post(c.path, c.body);
    EXPECT_EQ(reply.status, c.status) << c.body.dump();
    EXPECT_EQ(reply.json["ok"], false);
    EXPECT_EQ(reply.json["error"], c.error);
  }
  EXPECT_FALSE(std::filesystem::exists(DataFile("kestro_tickets.json")));
  EXPECT_TRUE(StoredTickets(data).empty());
}

TEST_F(SupportTest, ProviderRequestBecomesATicketAddressedByItsContact) {
  std::string data = dir / "suite-data";
  SuiteServerProcess server(data);
  ScopedEnv base("KESTRO_API_BASE", server.BaseUrl());
  Post("/api/kestro/provider-request", {{"channel", "WhatsApp"}, {"providerName", "Tiara"}, {"country", "Kenya"},
                                        {"contact", "ops@plot.co.ke"}, {"notes", "Bulk"}, {"businessName", "Plot 9"}});
  // Only a name and a phone number are given: the channel falls back to SMS, the e-mail to a fixed
  // address and the sender to the app's name.
  SuiteReplyOnWire reply =
      Post("/api/kestro/provider-request", {{"providerName", "Onfon"}, {"contact", "0700000001"}});
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.json["synced"], true);

  Json stored = StoredTickets(data);
  ASSERT_EQ(stored.size(), 2u);
  // The store lists the newest first, so index 1 is the first request. Its contact is a mail
  // address and goes into both the e-mail and the phone field.
  EXPECT_EQ(stored[1]["subject"], "[PROVIDER REQUEST] WhatsApp: Tiara (Kenya)");
  EXPECT_EQ(stored[1]["name"], "Plot 9");
  EXPECT_EQ(stored[1]["email"], "ops@plot.co.ke");
  EXPECT_EQ(stored[1]["phone"], "ops@plot.co.ke");
  EXPECT_EQ(stored[1]["message"],
            "Channel: WhatsApp | Provider: Tiara | Region: Kenya | Contact: ops@plot.co.ke | Notes: Bulk");
  EXPECT_EQ(stored[0]["subject"], "[PROVIDER REQUEST] SMS: Onfon");  // no country, nothing after the name
  EXPECT_EQ(stored[0]["email"], suite_msg::kProviderRequestEmail);
  EXPECT_EQ(stored[0]["name"], std::string(suite_msg::kAppName) + " User");
}

TEST_F(SupportTest, ErrorReportSaysWhetherItWasSent) {
  std::string data = dir / "suite-data";
  {
    ScopedEnv base("KESTRO_API_BASE", NobodyListening());
    SuiteReplyOnWire offline = Post("/api/kestro/error-report", Json::object());
    EXPECT_EQ(offline.json["sent"], false);
    EXPECT_EQ(offline.json["message"], suite_msg::ErrorReportMessage(false));
  }
  SuiteServerProcess server(data);
  ScopedEnv base("KESTRO_API_BASE", server.BaseUrl());
  // A body that is not JSON must not stop a report; the section and the message checked below are
  // filled in by default.
  SuiteReplyOnWire sent = Call("POST", "/api/kestro/error-report", "not json");
  EXPECT_EQ(sent.status, 200);
  EXPECT_EQ(sent.json["sent"], true);
  EXPECT_EQ(sent.json["message"], suite_msg::ErrorReportMessage(true));

  ProcessResult listed = SuiteServerCommand({"error-reports", "--data", data});
  Json reports = Json::parse(listed.output, nullptr, false);
  // One report, not two: the offline one was neither kept nor sent later.
  ASSERT_EQ(reports.size(), 1u) << listed.output;
  EXPECT_EQ(reports[0]["section"], "workspace");
  EXPECT_EQ(reports[0]["error_message"], "Unexpected display issue");
  EXPECT_EQ(reports[0]["machine_id"], manager->MachineId());
  EXPECT_FALSE(std::filesystem::exists(DataFile("kestro_tickets.json")));  // reports are not kept
}

TEST_F(SupportTest, DamagedTicketsFileIsNeverOverwritten) {
  PlugSteps();
  ScopedEnv base("KESTRO_API_BASE", NobodyListening());
  std::filesystem::create_directories(appDir + "data");
  // The temporary stream closes at the end of this statement, so the broken text is on disk before
  // the request comes in.
  std::ofstream(DataFile("kestro_tickets.json")) << "[{\"synced\": false,";
  SuiteReplyOnWire reply = Post("/api/kestro/support-ticket", kTicket);
  // Starting a new list would wipe what can still be read in the damaged file, so both the route
  // and the cycle leave it byte for byte as it was, and the info document shows an empty list.
  EXPECT_EQ(reply.status, 500);
  EXPECT_EQ(reply.json["error"], suite_msg::kTicketsFileDamaged);
  manager->RunSyncCycle();
  EXPECT_EQ(ReadText(DataFile("kestro_tickets.json")), "[{\"synced\": false,");
  EXPECT_EQ(Call("GET", "/api/kestro/info").json["tickets"], Json::array());
}

}  // namespace
}  // namespace kodiva::testing
