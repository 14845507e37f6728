// The suite server program on its own, over real HTTP: each route's good and refused
// requests, the size limits, the operator commands and a restart keeping the data.

#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "platform/file_sha256.h"
#include "support/http_client.h"
#include "support/suite_server_process.h"
#include "support/temp_dir.h"

namespace kodiva::testing {
namespace {

using Json = nlohmann::ordered_json;

// Requests go over HTTP to a server process working on a data folder that belongs to the test,
// while releases are published and stored records are read by separate commands on the same
// folder. A test therefore sees both what the server answers and what it has kept. Refusals are
// checked from tables that pair a request with its status and a part of its error text. The server
// is held by pointer so that a test can stop it, read its log or start another on the same data.
const std::string kManifestPath = "/api/suite/kodiva/update-manifest?os=linux-x64&current=1.2.0";

// A ticket the server accepts, which tests then spoil one field at a time. The phone is empty on
// purpose: the email is the only contact, so clearing it leaves none.
Json Ticket() {
  return Json{{"app_slug", "kodiva"}, {"app_name", "Kodiva"},   {"app_version", "1.2.0"},
              {"os", "linux-x64"},    {"machine_id", "KSM-0123456789AB"}, {"name", "Wanjiku"},
              {"email", "w@example.com"}, {"phone", ""},        {"subject", "Receipts"},
              {"message", "The printer cuts the receipt short."}};
}

class SuiteServerTest : public ::testing::Test {
 protected:
  SuiteServerTest() : dataDir(dir / "suite-data"), server(std::make_unique<SuiteServerProcess>(dataDir)) {}

  std::string WriteFile(const std::string& name, const std::string& bytes) {
    std::string path = dir / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  // The port is read at each call, so after a restart the requests go to the new server.
  HttpResult Get(const std::string& target) { return HttpCall(server->Port(), "GET", target); }
  HttpResult PostJson(const std::string& target, const std::string& body) { return Post(server->Port(), target, body); }

  TempDir dir;
  std::string dataDir;
  std::unique_ptr<SuiteServerProcess> server;
};

TEST_F(SuiteServerTest, PublishedReleaseIsAnnouncedWithItsDigestAndServedAtItsOwnAddress) {
  std::string bytes = "#!/bin/sh\necho new kodiva\n" + std::string(200000, 'x');
  std::string file = WriteFile("kodiva-1.3.0", bytes);
  ProcessResult published = PublishRelease(dataDir, "1.3.0", file, "Faster receipts.");
  ASSERT_TRUE(published.Succeeded()) << published.output;
  // The publish command prints the digest, which has to be that of the file it was given.
  EXPECT_NE(published.output.find(FileSha256(file)), std::string::npos);
  // An older version published later does not hide the newer one.
  ASSERT_TRUE(PublishRelease(dataDir, "1.2.5", WriteFile("old", "old"), "Old.").Succeeded());

  // 1.2.5 was published last, so the answer shows that the highest version wins and not the latest
  // publication.
  HttpResult manifest = Get(kManifestPath);
  ASSERT_EQ(manifest.status, 200) << manifest.body;
  Json m = Json::parse(manifest.body);
  EXPECT_EQ(m["latest_version"], "1.3.0");
  EXPECT_EQ(m["release_notes"], "Faster receipts.");
  EXPECT_EQ(m["binary_sha256"], FileSha256(file));
  EXPECT_EQ(m["update_available"], true);
  std::string url = m["binary_update_url"];
  std::string prefix = server->BaseUrl();
  // Checked with ASSERT because the next step cuts this prefix off to get the path that Get
  // expects.
  ASSERT_TRUE(url.starts_with(prefix)) << url;

  HttpResult download = Get(url.substr(prefix.size()));
  EXPECT_EQ(download.status, 200);
  EXPECT_EQ(download.Header("Content-Type"), "application/octet-stream");
  EXPECT_EQ(download.body, bytes);

  // Behind a TLS-terminating proxy the link keeps the public host and scheme.
  HttpResult proxied = HttpCall(server->Port(), "GET", kManifestPath, "",
                                {{"Host", "suite.example.org"}, {"X-Forwarded-Proto", "https"}});
  // The host comes from the Host header and the scheme from X-Forwarded-Proto. The path is made of
  // app, system and version.
  EXPECT_EQ(Json::parse(proxied.body)["binary_update_url"],
            "https://suite.example.org/api/suite/kodiva/download/linux-x64/1.3.0");

  // A caller already on the newest version is told so.
  Json same = Json::parse(Get("/api/suite/kodiva/update-manifest?os=linux-x64&current=1.3.0").body);
  EXPECT_EQ(same["update_available"], false);
}

TEST_F(SuiteServerTest, ManifestWithNothingPublishedNamesTheCallersVersion) {
  HttpResult manifest = Get(kManifestPath);
  ASSERT_EQ(manifest.status, 200);
  Json m = Json::parse(manifest.body);
  // With no release to name, the server returns the "current" value from the query, here 1.2.0,
  // and gives no download link.
  EXPECT_EQ(m["latest_version"], "1.2.0");
  EXPECT_FALSE(m.contains("binary_update_url"));
}

TEST_F(SuiteServerTest, RefusesBadAddressesAndQueriesWithJsonErrors) {
  struct Case {
    const char* method;
    std::string target;
    int status;
    const char* errorPart;
  };
  // 422 is for a missing or malformed value, 404 for a well-formed address with nothing behind it,
  // and 405 for a known route with the wrong method. The ".." has to reach the version check and
  // be refused there.
  const Case cases[] = {
      {"GET", "/api/suite/Kodiva!/update-manifest?os=linux-x64", 422, "\"app\""},
      {"GET", "/api/suite/kodiva/update-manifest", 422, "\"os\""},
      {"GET", "/api/suite/kodiva/update-manifest?os=linux-x64&current=1.2.beta", 422, "\"current\""},
      {"GET", "/api/suite/kodiva/download/linux-x64/9.9.9", 404, "No such release"},
      {"GET", "/api/suite/kodiva/download/linux-x64/..", 422, "\"version\""},
      {"POST", "/api/suite/kodiva/update-manifest?os=linux-x64", 405, "method"},
      {"GET", "/api/suite/support-ticket", 405, "method"},
      {"GET", "/api/suite/nothing-here", 404, "Unknown request."},
  };
  for (const Case& c : cases) {
    HttpResult reply = HttpCall(server->Port(), c.method, c.target);
    EXPECT_EQ(reply.status, c.status) << c.method << " " << c.target;
    // With false as the last argument, a reply that is not JSON gives a discarded value instead of
    // an exception, so the ASSERT below can print the text.
    Json body = Json::parse(reply.body, nullptr, false);
    ASSERT_TRUE(body.is_object()) << c.target << ": " << reply.body;
    EXPECT_EQ(body["ok"], false);
    // A reply without "error" gives an empty string here, so the expectation fails instead of
    // throwing.
    EXPECT_NE(body.value("error", "").find(c.errorPart), std::string::npos) << c.target << ": " << reply.body;
  }
}

TEST_F(SuiteServerTest, TicketGetsAReferenceAndATicketSentAgainKeepsIt) {
  HttpResult first = PostJson("/api/suite/support-ticket", Ticket().dump());
  ASSERT_EQ(first.status, 200) << first.body;
  std::string ref = Json::parse(first.body)["ticket_ref"];
  EXPECT_TRUE(std::regex_match(ref, std::regex(R"(TCK-\d{8}-\d{6})"))) << ref;

  // A ticket kept offline comes with its local reference and time; sent twice, it is stored once.
  Json kept = Ticket();
  // The rest of the ticket equals the first one, so a new reference for it shows that equal text
  // alone does not make two tickets the same.
  kept["ticketRef"] = "TCK-LOCAL-101500";
  kept["synced"] = false;
  kept["createdAt"] = "2026-12-13 10:15";
  std::string again1 = Json::parse(PostJson("/api/suite/support-ticket", kept.dump()).body)["ticket_ref"];
  std::string again2 = Json::parse(PostJson("/api/suite/support-ticket", kept.dump()).body)["ticket_ref"];
  EXPECT_NE(again1, ref);
  EXPECT_EQ(again1, again2);

  Json stored = StoredTickets(dataDir);
  // Three were sent and two are stored. The newest comes first, so index 0 is the one kept
  // offline.
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(stored[0]["client_ref"], "TCK-LOCAL-101500");
  EXPECT_EQ(stored[1]["message"], "The printer cuts the receipt short.");
}

TEST_F(SuiteServerTest, RefusesTicketsAndReportsThatAreNotWhatTheySay) {
  // Both helpers start from a fresh valid ticket, so the error can only concern the field that was
  // changed.
  auto without = [](const char* key) {
    Json t = Ticket();
    t.erase(key);
    return t.dump();
  };
  auto with = [](const char* key, Json value) {
    Json t = Ticket();
    t[key] = std::move(value);
    return t.dump();
  };
  struct Case {
    std::string path, body;
    int status;
    const char* errorPart;
  };
  const std::string ticket = "/api/suite/support-ticket";
  const std::string report = "/api/suite/error-report";
  // A body that is not a JSON object gets 400, even when it is valid JSON such as [1,2]. A fault
  // in a field gets 422, and a message of spaces counts as missing. The 40,000 characters pass the
  // body limit and fail on the field's own limit.
  const Case cases[] = {
      {ticket, "not json", 400, "JSON object"},
      {ticket, "[1,2]", 400, "JSON object"},
      {ticket, without("name"), 422, "\"name\" is required"},
      {ticket, with("name", 5), 422, "\"name\" must be text"},
      {ticket, with("message", "   "), 422, "\"message\" is required"},
      {ticket, with("message", std::string(40000, 'm')), 422, "\"message\" is longer"},
      {ticket, with("app_slug", "../etc"), 422, "\"app_slug\""},
      {ticket, with("email", ""), 422, "email or a phone"},
      {report, "{}", 422, "\"app_slug\" is required"},
      {report, R"({"app_slug":"kodiva","url":7})", 422, "\"url\" must be text"},
  };
  for (const Case& c : cases) {
    HttpResult reply = PostJson(c.path, c.body);
    // Shows only the first 80 characters, to keep the very long message out of the test output.
    EXPECT_EQ(reply.status, c.status) << c.body.substr(0, 80);
    Json body = Json::parse(reply.body, nullptr, false);
    ASSERT_TRUE(body.is_object()) << reply.body;
    EXPECT_NE(body.value("error", "").find(c.errorPart), std::string::npos) << reply.body;
  }
  // One check after the loop covers every row: no refused ticket may leave a record.
  EXPECT_TRUE(StoredTickets(dataDir).empty());
}

TEST_F(SuiteServerTest, BodiesOverTheRouteLimitAreRefusedBeforeTheyAreRead) {
  Json big = Ticket();
  // 70 x 1024 is 71,680 characters, so the body limit answers with 413 before the field limit can
  // answer with 422.
  big["message"] = std::string(70 * 1024, 'm');
  HttpResult ticket = PostJson("/api/suite/support-ticket", big.dump());
  EXPECT_EQ(ticket.status, 413);
  // The default is true, so a reply object without "ok" fails the check.
  EXPECT_EQ(Json::parse(ticket.body, nullptr, false).value("ok", true), false);
  // A route that reads no body takes only a small one.
  HttpResult manifest = HttpCall(server->Port(), "GET", kManifestPath, std::string(8 * 1024, 'x'));
  EXPECT_EQ(manifest.status, 413);
}

TEST_F(SuiteServerTest, ErrorReportIsStoredAndEveryRequestIsLoggedOnOneLine) {
  Json report{{"app_slug", "kodiva"}, {"section", "receipts"}, {"error_message", "x is undefined"}};
  HttpResult reply = PostJson("/api/suite/error-report", report.dump());
  ASSERT_EQ(reply.status, 200) << reply.body;
  EXPECT_EQ(Json::parse(reply.body)["ok"], true);
  // Sent for the log alone: the header lists two addresses, and the first is the one the log line
  // has to show.
  HttpCall(server->Port(), "GET", "/api/suite/nothing-here", "", {{"X-Forwarded-For", "203.0.113.9, 10.0.0.1"}});

  ProcessResult listed = SuiteServerCommand({"error-reports", "--data", dataDir});
  Json reports = Json::parse(listed.output, nullptr, false);
  ASSERT_EQ(reports.size(), 1u) << listed.output;
  EXPECT_EQ(reports[0]["error_message"], "x is undefined");

  // Starts at -1 so that a status never filled in cannot pass for a clean exit. The log is
  // returned by stopping the server, so no request can follow.
  int status = -1;
  std::string log = server->Stop(&status);
  EXPECT_EQ(status, 0);
  // A dash stands where no forwarded address was sent. The line break at the end of the pattern
  // proves that nothing follows the duration.
  EXPECT_TRUE(std::regex_search(log, std::regex(R"(\n?\S+Z - POST /api/suite/error-report 200 \d+B \d+ms\n)")))
      << log;
  EXPECT_TRUE(std::regex_search(log, std::regex(R"(Z 203\.0\.113\.9 GET /api/suite/nothing-here 404 )")))
      << log;
}

TEST_F(SuiteServerTest, RestartKeepsReleasesAndTickets) {
  ASSERT_TRUE(PublishRelease(dataDir, "1.4.0", WriteFile("bin", "fourteen"), "Kept.").Succeeded());
  std::string ref = Json::parse(PostJson("/api/suite/support-ticket", Ticket().dump()).body)["ticket_ref"];
  // Stopped explicitly because the assignment below builds the new server before it destroys the
  // old one, and two would otherwise run on one data folder.
  server->Stop();
  server = std::make_unique<SuiteServerProcess>(dataDir);

  Json m = Json::parse(Get(kManifestPath).body);
  EXPECT_EQ(m["latest_version"], "1.4.0");
  EXPECT_EQ(m["release_notes"], "Kept.");
  std::string next = Json::parse(PostJson("/api/suite/support-ticket", Ticket().dump()).body)["ticket_ref"];
  // A reference given after the restart must not repeat one given before it.
  EXPECT_NE(next, ref);
  Json stored = StoredTickets(dataDir);
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(stored[1]["ticket_ref"], ref);
}

TEST(SuiteServerCommandTest, PublishRefusesWhatItCannotServe) {
  TempDir dir;
  std::string data = dir / "data";
  std::string file = dir / "bin";
  // The file has to exist, so that the rows with a bad version or app name fail for that reason
  // alone.
  std::ofstream(file) << "bytes";
  struct Case {
    std::vector<std::string> arguments;
    int exitCode;
    const char* outputPart;
  };
  // Exit code 2 means the arguments were refused, and 1 that they were well formed but the file is
  // not there. Port 70000 is above the highest possible, 65535, and "tickets" does not accept a
  // port at all.
  const Case cases[] = {
      {{"publish", "--app", "kodiva", "--os", "linux-x64", "--version", "1.3", "--data", data}, 2, "--file"},
      {{"publish", "--app", "kodiva", "--os", "linux-x64", "--version", "../1", "--file", file, "--data", data}, 2,
       "\"--version\""},
      {{"publish", "--app", "Kodiva", "--os", "linux-x64", "--version", "1.3", "--file", file, "--data", data}, 2,
       "\"--app\""},
      {{"publish", "--app", "kodiva", "--os", "linux-x64", "--version", "1.3", "--file", dir / "missing", "--data",
        data},
       1, "not a file"},
      {{"--port", "70000"}, 2, "--port"},
      {{"tickets", "--port", "1"}, 2, "--port"},
  };
  for (const Case& c : cases) {
    ProcessResult result = SuiteServerCommand(c.arguments);
    EXPECT_EQ(result.exitCode, c.exitCode) << result.output;
    EXPECT_NE(result.output.find(c.outputPart), std::string::npos) << result.output;
  }
}

}  // namespace
}  // namespace kodiva::testing
