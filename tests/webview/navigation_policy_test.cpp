/*
 * Checks how a URL is reduced to a comparable origin, and how a navigation is then allowed, sent
 * outside or refused, depending on its target and on whether the user asked for it.
 */
#include "webview/navigation_policy.h"

#include <gtest/gtest.h>

namespace kodiva::webview {
namespace {

TEST(NavigationPolicyTest, OriginsAreComparableWithDefaultPorts) {
  EXPECT_EQ(OriginOf("http://127.0.0.1:18965/api/state?x=1"), "http://127.0.0.1:18965");
  // Case and an implied port must not make equal origins differ, so the host is lower-cased and
  // 443 written out.
  EXPECT_EQ(OriginOf("HTTPS://Example.COM/a"), "https://example.com:443");
  EXPECT_EQ(OriginOf("http://user@host#frag"), "http://host:80");
  // Without a host there is no origin, and the result is empty.
  EXPECT_EQ(OriginOf("mailto:a@b.c"), "");
  EXPECT_EQ(OriginOf("/relative"), "");
}

TEST(NavigationPolicyTest, OnlyTheApplicationStaysInTheWindow) {
  const std::string app = "http://127.0.0.1:18965/";
  using V = NavigationVerdict;
  struct Case {
    const char* target;
    // Decides between outcomes for foreign web pages: the same https address opens externally when
    // true and is refused when false.
    bool userAsked;
    V verdict;
  } cases[] = {
      {"http://127.0.0.1:18965/", false, V::kAllow},
      {"http://127.0.0.1:18965/#receipts", true, V::kAllow},
      {"about:blank", false, V::kAllow},  // the printing frame
      {"blob:http://127.0.0.1:18965/5e1c", true, V::kAllow},
      {"blob:https://evil.example/5e1c", true, V::kRefuse},
      {"data:text/csv,a", true, V::kAllow},
      {"https://www.kra.go.ke/", true, V::kOpenExternally},
      {"mailto:landlord@example.com", true, V::kOpenExternally},
      {"https://www.kra.go.ke/", false, V::kRefuse},      // history or a script may not leave the application
      {"http://127.0.0.1:18966/", true, V::kOpenExternally},  // another port is another program
      {"http://localhost:18965/", false, V::kRefuse},
      {"file:///etc/passwd", true, V::kRefuse},
      {"ssh://host/", true, V::kRefuse},
      {"not a url", true, V::kRefuse},
  };
  // Printing the target identifies the failing row, and later rows still run.
  for (const Case& c : cases) EXPECT_EQ(DecideNavigation(app, c.target, c.userAsked), c.verdict) << c.target;
}

}  // namespace
}  // namespace kodiva::webview
