// The suite router over real HTTP: shell assets, the info and ping documents, unknown
// paths, bodies, opening a URL and the update check.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <regex>

#include "suite/suite_fixture.h"

namespace kodiva::testing {
namespace {

// Adds helpers for placing shell assets. The base constructor has already started the server when
// a test body runs, so files written by a test are found only if the router looks on disk after
// startup.
class SuiteRouterTest : public SuiteApiFixture {
 protected:
  // Binary mode keeps line ends and icon bytes exactly as given. The temporary stream closes at
  // the end of its statement, so the content is on disk before the next request.
  void WriteAsset(const std::string& folder, const std::string& name, const std::string& content) {
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/" + name, std::ios::binary) << content;
  }
  std::string UiFolder() const { return appDir + "ui"; }
  // appDir ends in a slash, so this resolves to a sibling of the application folder, still inside
  // the temporary directory.
  std::string CommonFolder() const { return appDir + "../common"; }
};

TEST_F(SuiteRouterTest, ShellAssetsHaveTheirFallbacksWhenTheFilesAreMissing) {
  struct Case {
    std::string path;
    int status;
    std::string contentType;
    std::string body;
  };
  // Only the favicon fails when its file is missing. The icon falls back to a built-in SVG, and
  // the style sheet and script to a harmless comment with status 200, so a page that loads them
  // still gets valid content. The no-cache header is expected on the 404 as well.
  for (const auto& [path, status, contentType, body] : std::vector<Case>{
           {"/favicon.ico", 404, "text/plain", ""},
           {"/app-icon.png", 200, "image/svg+xml", suite_msg::kBuiltInIcon},
           {"/kestro-mobile-first.css", 200, "text/css; charset=utf-8", "/* kestro-mobile-first.css not found */"},
           {"/kestro-shell.js", 200, "application/javascript; charset=utf-8", "/* kestro-shell not found */"},
       }) {
    HttpResult reply = HttpCall(api->Port(), "GET", path);
    EXPECT_EQ(reply.status, status) << path;
    EXPECT_EQ(reply.Header("Content-Type"), contentType) << path;
    EXPECT_EQ(reply.body, body) << path;
    EXPECT_EQ(reply.Header("Cache-Control"), "no-cache") << path;
  }
  std::string icon = suite_msg::kBuiltInIcon;
  EXPECT_NE(icon.find("viewBox=\"0 0 64 64\""), std::string::npos);
  EXPECT_NE(icon.find("http://www.w3.org/2000/svg"), std::string::npos);
}

TEST_F(SuiteRouterTest, ShellAssetsAreServedFromTheUiFolderTextAsCrLfLinesAndTheIconByteForByte) {
  // The length is explicit because the data holds NUL bytes, where a plain literal would be cut
  // off: 8 signature bytes, 4 length bytes, 4 letters and a newline make 17. The lone newlines
  // would reveal any line-end conversion of the icon.
  std::string png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\n", 17);
  WriteAsset(UiFolder(), "app-icon.png", png);
  WriteAsset(UiFolder(), "kestro-mobile-first.css", "body {\n  margin: 0;\n}");
  WriteAsset(UiFolder(), "kestro-shell.js", "const a = 1;\r\nconst b = 2;\n");
  // A competing copy with other content: the script check below passes only if the ui folder wins
  // over the common one.
  WriteAsset(CommonFolder(), "kestro-shell.js", "the common copy\n");
  // Both addresses serve the same app-icon.png, so the favicon needs no file of its own.
  for (const char* path : {"/favicon.ico", "/app-icon.png"}) {
    HttpResult reply = HttpCall(api->Port(), "GET", path);
    EXPECT_EQ(reply.status, 200) << path;
    EXPECT_EQ(reply.Header("Content-Type"), "image/png") << path;
    EXPECT_EQ(reply.body, png) << path;
  }
  // Text is rewritten line by line: a last line without a line end gains one, and in the script
  // below an existing CR LF is not doubled.
  EXPECT_EQ(HttpCall(api->Port(), "GET", "/kestro-mobile-first.css").body, "body {\r\n  margin: 0;\r\n}\r\n");
  EXPECT_EQ(HttpCall(api->Port(), "GET", "/kestro-shell.js").body, "const a = 1;\r\nconst b = 2;\r\n");
}

TEST_F(SuiteRouterTest, TheCommonFolderBesideTheApplicationIsTheSecondPlaceLookedIn) {
  WriteAsset(CommonFolder(), "kestro-shell.js", "window.shared = true;\n");
  WriteAsset(CommonFolder(), "kestro-mobile-first.css", ":root{}");
  // The icon is looked up in the ui folder only. The favicon is used to show this because it has
  // no built-in fallback, so a miss is a plain 404.
  WriteAsset(CommonFolder(), "app-icon.png", "not looked for here");
  EXPECT_EQ(HttpCall(api->Port(), "GET", "/kestro-shell.js").body, "window.shared = true;\r\n");
  EXPECT_EQ(HttpCall(api->Port(), "GET", "/kestro-mobile-first.css").body, ":root{}\r\n");
  EXPECT_EQ(HttpCall(api->Port(), "GET", "/favicon.ico").status, 404);
}

TEST_F(SuiteRouterTest, AssetPathsMatchOnlyExactlyAndOnlyForGet) {
  // With the script in place, the 404 for the differently cased name comes from the path match and
  // not from a missing file.
  WriteAsset(UiFolder(), "kestro-shell.js", "x\n");
  // Not an asset request: these fall through to the ledger router (absent here), whose reply is the unknown request.
  for (const auto& [method, path] : std::vector<std::pair<std::string, std::string>>{
           {"POST", "/app-icon.png"}, {"GET", "/Kestro-Shell.js"}, {"GET", "/ui/kestro-shell.js"}}) {
    SuiteReplyOnWire reply = Call(method, path);
    EXPECT_EQ(reply.status, 404) << method << " " << path;
    EXPECT_EQ(reply.json, Json({{"ok", false}, {"error", "Unknown request."}})) << method << " " << path;
  }
}

TEST_F(SuiteRouterTest, TheInfoDocumentListsItsMembersInOrder) {
  SuiteReplyOnWire reply = Call("GET", "/api/kestro/info");
  ASSERT_EQ(reply.status, 200);
  EXPECT_EQ(reply.contentType, "application/json; charset=utf-8");
  std::vector<std::string> keys;
  // Json is the ordered variant, so iterating yields the members as they stood in the reply, and
  // the comparison below checks their order as well as their names.
  for (auto& [key, value] : reply.json.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"ok", "appSlug", "appName", "version", "platform", "machineId",
                                            "lanPhoneURL", "productPageURL", "about", "update", "integrations",
                                            "businessProfile", "notifications", "hardware", "smsLogs", "tickets"}));
  const Json& info = reply.json;
  EXPECT_EQ(info["appSlug"], "kodiva");
  EXPECT_EQ(info["appName"], "Kodiva — Rent, Water & KRA 7.5% MRI");
  EXPECT_EQ(info["version"], "1.2.0");
  EXPECT_EQ(info["platform"], "linux-x64");
  EXPECT_EQ(info["machineId"], manager->MachineId());
  // The address uses the announced port 18965, although this very request arrived on the free port
  // the server really listens on.
  EXPECT_EQ(info["lanPhoneURL"], "http://" + manager->LanAddress() + ":18965/");
  EXPECT_EQ(info["productPageURL"], TKestroManager::ApiBaseUrl() + "/apps/kodiva");
  std::vector<std::string> aboutKeys;
  for (auto& [key, value] : info["about"].items()) {
    aboutKeys.push_back(key);
    // The texts themselves are left open so they can be edited freely; they only have to be
    // non-empty strings.
    EXPECT_TRUE(value.is_string() && !value.get<std::string>().empty()) << key;
  }
  EXPECT_EQ(aboutKeys, (std::vector<std::string>{"company", "headquarters", "website", "aboutUrl", "email",
                                                 "supportEmail", "enterpriseEmail", "phone", "whatsapp",
                                                 "whatsappUrl"}));
  EXPECT_EQ(info["update"], Json({{"status", "up_to_date"},
                                  {"currentVersion", "1.2.0"},
                                  {"latestVersion", "1.2.0"},
                                  {"releaseNotes", ""},
                                  {"readyToRestart", false}}));
  EXPECT_EQ(info["integrations"]["paystackSecretConfigured"], false);
  // A fresh application folder has no stores yet, and each section must then be an empty object or
  // array of its proper type instead of being left out.
  EXPECT_EQ(info["businessProfile"], Json::object());
  EXPECT_EQ(info["notifications"], Json::array());
  EXPECT_EQ(info["hardware"], Json({{"printers", Json::array()}, {"modems", Json::array()}}));
  EXPECT_EQ(info["smsLogs"], Json::array());
  EXPECT_EQ(info["tickets"], Json::array());
}

TEST_F(SuiteRouterTest, TheInfoDocumentCarriesTheStoresAndSurvivesBrokenTicketsAndHardware) {
  std::ofstream(DataFile("kestro_sms_log.json")) << "[{\"to\":\"+254700000001\"}]";
  std::ofstream(DataFile("kestro_tickets.json")) << "[{\"ref\":\"T-1\"}]";
  {
    // The update state is shared with the server's threads, so it is written under the manager's
    // lock. The block releases it before the request, since a route needing the same lock would
    // otherwise wait for this thread while this thread waits for the reply.
    std::lock_guard guard(manager->Lock());
    manager->UpdateState() = TUpdateState{"ready_to_restart", "1.3.0", "Faster receipts", "/tmp/apply_update.sh"};
  }
  Json info = Call("GET", "/api/kestro/info").json;
  EXPECT_EQ(info["smsLogs"], Json::parse("[{\"to\":\"+254700000001\"}]"));
  EXPECT_EQ(info["tickets"], Json::parse("[{\"ref\":\"T-1\"}]"));
  EXPECT_EQ(info["update"]["readyToRestart"], true);
  EXPECT_EQ(info["update"]["latestVersion"], "1.3.0");

  // Cuts the tickets file off in the middle of a value. The document must still arrive with status
  // 200 and an empty ticket list.
  std::ofstream(DataFile("kestro_tickets.json"), std::ios::trunc) << "[{\"ref\":";
  {
    std::lock_guard guard(manager->Lock());
    // Valid JSON but an array, not an object: the hardware member is then dropped entirely, unlike
    // broken tickets, which turn into an empty array.
    manager->HardwareSnapshot() = "[1, 2]";
    // The status stays "ready_to_restart" and only the script goes, so the flag turning false can
    // be traced to the missing script alone.
    manager->UpdateState().pendingUpdateScript.clear();
  }
  SuiteReplyOnWire reply = Call("GET", "/api/kestro/info");
  ASSERT_EQ(reply.status, 200);
  EXPECT_EQ(reply.json["tickets"], Json::array());
  EXPECT_FALSE(reply.json.contains("hardware"));
  EXPECT_EQ(reply.json["update"]["readyToRestart"], false) << "ready needs a pending script too";
}

TEST_F(SuiteRouterTest, TheSyncPingIsTheFixedText) {
  SuiteReplyOnWire reply = Call("GET", "/api/kestro/sync/ping");
  ASSERT_EQ(reply.status, 200);
  // Comparing raw text fixes spacing and member order too. As in the info document, the port is
  // the announced one.
  EXPECT_EQ(reply.raw, "{\"ok\":true,\"appSlug\":\"kodiva\",\"appName\":\"Kodiva — Rent, Water & KRA 7.5% MRI\","
                       "\"version\":\"1.2.0\",\"machineId\":\"" +
                           manager->MachineId() + "\",\"port\":18965,\"lanPhoneURL\":\"http://" +
                           manager->LanAddress() + ":18965/\"}");
}

TEST_F(SuiteRouterTest, UnknownSuitePathsAndWrongMethodsGetTheSameNotFoundReply) {
  // One reply covers a wrong method, an unknown name, a bare prefix and a wrongly cased path, so a
  // caller cannot tell them apart. It differs from the "Unknown request." reply given outside the
  // suite's prefix.
  const Json notAvailable{{"ok", false}, {"error", "Requested action is not available."}};
  for (const auto& [method, path] : std::vector<std::pair<std::string, std::string>>{
           {"POST", "/api/kestro/info"},
           {"GET", "/api/kestro/notify"},
           {"PUT", "/api/kestro/customers"},
           {"OPTIONS", "/api/kestro/info"},
           {"GET", "/api/kestro/backup/cloud/status"},  // taken by POST only
           {"POST", "/api/kestro/rbac/logins"},
           {"GET", "/api/kestro/"},
           {"GET", "/api/kestro/Info"},
       }) {
    HttpResult reply = HttpCall(api->Port(), method, path);
    EXPECT_EQ(reply.status, 404) << method << " " << path;
    EXPECT_EQ(Json::parse(reply.body, nullptr, false), notAvailable) << method << " " << path;
    // OPTIONS is in the list too: it is refused like the others, without any header that would let
    // a page from another origin read the reply.
    EXPECT_EQ(reply.Header("Access-Control-Allow-Origin"), "") << method << " " << path;
  }
}

TEST_F(SuiteRouterTest, BodiesThatAreNotJsonObjectsReachTheRoutesAsEmptyObjects) {
  // The customer route's own complaint about a missing name shows that the request got past body
  // parsing and arrived there with no fields.
  for (const std::string body : {"[1,2]", "not json", "42", "", "{\"name\":"}) {
    SuiteReplyOnWire reply = Call("POST", "/api/kestro/customers", body);
    EXPECT_EQ(reply.status, 422) << body;
    EXPECT_EQ(reply.json, Json({{"ok", false}, {"error", "Enter customer name."}})) << body;
  }
  // The recorder stands in for the real tool, so the test does not depend on a desktop. The array
  // body holds the word "title" but counts as empty, which is why the stored notification has the
  // default text.
  tools.AddRecorder("notify-send");
  SuiteReplyOnWire notify = Call("POST", "/api/kestro/notify", "[\"title\"]");
  EXPECT_EQ(notify.status, 200);
  EXPECT_EQ(manager->LoadNotifications()[0]["body"], "Desktop & mobile notification channel active.");
}

TEST_F(SuiteRouterTest, OpenUrlStartsTheOpenerWithTheTrimmedAddressAndRefusesUnsafeOnes) {
  std::filesystem::path record = tools.AddRecorder("xdg-open");
  SuiteReplyOnWire opened = Post("/api/kestro/open-url", {{"url", "  https://kodiva.co.ke/help?a=1&b=2  "}});
  EXPECT_EQ(opened.status, 200);
  EXPECT_EQ(opened.json, Json({{"ok", true}, {"opened", true}}));
  // The opener may still be running when the reply arrives, so its record is waited for. One line
  // with the & intact shows that the address was passed as a single argument and lost its outer
  // blanks.
  EXPECT_EQ(AwaitFile(record), "https://kodiva.co.ke/help?a=1&b=2\n");

  // Clears the record of the accepted address; otherwise the final check would find that file and
  // blame a refused one.
  std::filesystem::remove(record);
  // Covers schemes other than http and https, characters with a meaning to a shell, a value that
  // is not a string and a missing one. The refusals share one reply.
  for (const Json& body : {Json{{"url", "file:///etc/passwd"}}, Json{{"url", "javascript:alert(1)"}},
                           Json{{"url", "http://x.test/$(reboot)"}}, Json{{"url", "http://x.test/\"a"}},
                           Json{{"url", 42}}, Json::object()}) {
    SuiteReplyOnWire refused = Post("/api/kestro/open-url", body);
    EXPECT_EQ(refused.status, 422) << body;
    EXPECT_EQ(refused.json,
              Json({{"ok", false}, {"opened", false}, {"error", "Invalid or unsupported browser URL."}}))
        << body;
  }
  // Absence cannot be waited for, so this gives a wrongly started opener time to write its record.
  // A shorter pause could let such a start go unnoticed.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(std::filesystem::exists(record)) << "a refused address started the opener";
}

TEST_F(SuiteRouterTest, OpenUrlFailsWhenNoOpenerIsInstalled) {
  // The server runs in this process and so sees the changed PATH. It names a folder that is never
  // created, which hides the opener even on a machine that has one.
  ScopedEnv emptyPath("PATH", (dir.Path() / "empty").string());
  SuiteReplyOnWire reply = Post("/api/kestro/open-url", {{"url", "https://kodiva.co.ke"}});
  EXPECT_EQ(reply.status, 422);
  EXPECT_EQ(reply.json["opened"], false);
}

TEST_F(SuiteRouterTest, CheckUpdateAnswersAtOnceAndRunsACycleInTheBackground) {
  // The expected message names just the host, so scheme, port and trailing slash must be stripped
  // from this base. The loopback address also keeps the cycle from contacting a real update
  // server.
  ScopedEnv base("KESTRO_API_BASE", "http://127.0.0.1:9/");
  std::promise<void> ran;
  // Replaces the real check with a signal. The promise is captured by reference and may be set
  // only once, as a second set_value would throw, so the step must run a single time while this
  // test lasts.
  manager->SetSyncStep(SyncStep::UpdateCheck, [&](TKestroManager&) { ran.set_value(); });
  SuiteReplyOnWire reply = Call("POST", "/api/kestro/check-update");
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.json,
            Json({{"ok", true}, {"message", "Checking 127.0.0.1 for latest updates in background..."}}));
  // The reply alone does not prove that a cycle ran. The wait ends as soon as the step signals,
  // and ten seconds is merely the limit before the test fails.
  EXPECT_EQ(ran.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
}

}  // namespace
}  // namespace kodiva::testing
