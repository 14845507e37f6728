// Desktop notifications: the alert log, the notify route and delivery through notify-send.

#include <gtest/gtest.h>

#include "suite/devices/notifications.h"
#include "suite/suite_fixture.h"

namespace kodiva::testing {
namespace {

class NotificationsTest : public SuiteApiFixture {};

TEST_F(NotificationsTest, APostedNotificationIsLoggedAndSentToTheDesktopAsSeparateArguments) {
  std::filesystem::path record = tools.AddRecorder("notify-send");
  SuiteReplyOnWire reply = Post("/api/kestro/notify", {{"title", " Rent due "}, {"body", " -Unit A1's rent "},
                                                       {"kind", "rent"}});
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.raw, "{\"ok\":true,\"osDelivered\":true,\"message\":\"Notification logged and dispatched to OS "
                       "notification center.\"}");
  EXPECT_EQ(ReadText(record), "--app-name=Kodiva — Rent, Water & KRA 7.5% MRI\n--\nRent due\n-Unit A1's rent\n");
  Json log = Call("GET", "/api/kestro/info").json["notifications"];
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0]["title"], "Rent due");
  EXPECT_EQ(log[0]["body"], "-Unit A1's rent");
  EXPECT_EQ(log[0]["kind"], "rent");
  std::vector<std::string> keys;
  for (auto& [key, value] : log[0].items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"createdAt", "title", "body", "kind"}));
}

TEST_F(NotificationsTest, AnEmptyRequestLogsTheDefaultTextUnderTheApplicationName) {
  tools.AddRecorder("notify-send");
  Post("/api/kestro/notify", Json::object());
  Json entry = manager->LoadNotifications()[0];
  EXPECT_EQ(entry["title"], "Kodiva — Rent, Water & KRA 7.5% MRI");
  EXPECT_EQ(entry["body"], "Desktop & mobile notification channel active.");
  EXPECT_EQ(entry["kind"], "info");
}

TEST_F(NotificationsTest, ABlankBodyIsNeitherLoggedNorShown) {
  std::filesystem::path record = tools.AddRecorder("notify-send");
  SuiteReplyOnWire reply = Post("/api/kestro/notify", {{"body", "   "}});
  EXPECT_EQ(reply.raw, "{\"ok\":true,\"osDelivered\":false,\"message\":\"Notification logged in app alert center.\"}");
  EXPECT_EQ(manager->LoadNotifications(), Json::array());
  EXPECT_FALSE(std::filesystem::exists(record));
}

TEST_F(NotificationsTest, SwitchedOffNotificationsAreLoggedButShownOnlyWhenForced) {
  std::filesystem::path record = tools.AddRecorder("notify-send");
  Post("/api/kestro/integrations", {{"notificationsEnabled", false}});
  EXPECT_EQ(Post("/api/kestro/notify", {{"body", "quiet"}}).json["osDelivered"], false);
  EXPECT_FALSE(std::filesystem::exists(record));
  EXPECT_EQ(Post("/api/kestro/notify", {{"body", "loud"}, {"force", true}}).json["osDelivered"], true);
  EXPECT_TRUE(std::filesystem::exists(record));
  EXPECT_EQ(manager->LoadNotifications().size(), 2u);
}

TEST_F(NotificationsTest, AMissingFailingOrHangingNotifierMeansNotDeliveredButLogged) {
  struct Case {
    const char* name;
    std::string script;  // empty: no notify-send at all
  };
  ScopedEnv onlyFakes("PATH", (dir.Path() / "fake-bin").string());
  for (const auto& [name, script] : std::vector<Case>{
           {"missing", ""}, {"failing", "exit 3"}, {"hanging", "exec /bin/sleep 30"}}) {
    std::filesystem::remove(dir.Path() / "fake-bin/notify-send");
    if (!script.empty()) tools.Add("notify-send", script);
    EXPECT_FALSE(Notify(*manager, "Backup Failed", name, false, "error")) << name;
    EXPECT_EQ(manager->LoadNotifications()[0]["body"], name);
  }
}

TEST_F(NotificationsTest, TheLogKeepsTheNewestTwentyFiveFirst) {
  ScopedEnv noNotifier("PATH", (dir.Path() / "empty").string());
  for (int i = 1; i <= 26; ++i) AppendNotification(*manager, "Backup Saved", "backup " + std::to_string(i), "backup");
  Json log = manager->LoadNotifications();
  ASSERT_EQ(log.size(), 25u);
  EXPECT_EQ(log.front()["body"], "backup 26");
  EXPECT_EQ(log.back()["body"], "backup 2");
}

}  // namespace
}  // namespace kodiva::testing
