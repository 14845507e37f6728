#include "api/request_guard.h"

#include <gtest/gtest.h>

namespace kodiva {
namespace {

TEST(RequestGuardTest, OnlyOwnOriginsAndLocalHostNamesPass) {
  const std::vector<std::string> local = {"127.0.0.1", "192.168.1.20"};
  struct Case {
    const char* origin;
    const char* host;
    bool allowed;
  } cases[] = {
      {"", "127.0.0.1:18965", true},                               // command-line clients and team sync
      {"", "", true},
      {"http://127.0.0.1:18965", "127.0.0.1:18965", true},
      {"http://localhost:18965", "localhost:18965", true},
      {"http://192.168.1.20:18965", "192.168.1.20:18965", true},  // a phone on the LAN
      {"HTTP://LOCALHOST:18965", "LocalHost:18965", true},
      {"http://127.0.0.1:18966", "127.0.0.1:18965", false},       // another port is another site
      {"https://127.0.0.1:18965", "127.0.0.1:18965", false},
      {"http://evil.example", "127.0.0.1:18965", false},
      {"null", "127.0.0.1:18965", false},
      {"http://192.168.1.99:18965", "192.168.1.20:18965", false},
      {"", "evil.example:18965", false},                          // DNS rebinding
      {"", "attacker.localhost.example.com", false},
      {"", "office-pc:18965", true},                               // single-label name
      {"", "office-pc.local:18965", true},
      {"", "10.0.0.7:18965", true},                                // any IP literal
      {"", "[::1]:18965", true},
  };
  for (const Case& c : cases) {
    auto refusal = CheckCrossSite(c.origin, c.host, 18965, local);
    EXPECT_EQ(!refusal.has_value(), c.allowed) << "origin=" << c.origin << " host=" << c.host;
    if (refusal) EXPECT_FALSE(refusal->empty());
  }
}

}  // namespace
}  // namespace kodiva
