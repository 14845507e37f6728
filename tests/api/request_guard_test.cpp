/*
 * Checks the two tests a request must pass before it is handled: where it comes from, and whether
 * its headers and body are well formed. CheckCrossSite is called directly with pairs of Origin and
 * Host, while CheckRequest gets whole requests and also looks at the fetch-site header, repeated
 * headers and JSON nesting. Both return an empty optional to let a request through, and otherwise
 * a refusal that has to carry a message.
 */
#include "api/request_guard.h"

#include <gtest/gtest.h>

namespace kodiva {
namespace {

TEST(RequestGuardTest, OnlyOwnOriginsAndLocalHostNamesPass) {
  // These are the machine's own addresses. An Origin given as an IP address must be in this list,
  // whereas a Host may be any IP address.
  const std::vector<std::string> local = {"127.0.0.1", "192.168.1.20"};
  // One pairing of headers and its verdict. An empty origin stands for a request that sent none;
  // then the host alone decides. When an origin is present, its scheme, port and name must fit as
  // well, and upper or lower case makes no difference.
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
      {"http://office-pc:18965", "office-pc:18965", true},        // a name allowed as Host is allowed as Origin
      {"http://office-pc.local:18965", "office-pc.local:18965", true},
      {"http://office-pc.local:18966", "office-pc.local:18965", false},
      {"http://evil.example:18965", "office-pc:18965", false},
      {"http://10.0.0.7:18965", "10.0.0.7:18965", false},         // an IP literal must be one of ours
  };
  for (const Case& c : cases) {
    // 18965 is the port the server is taken to listen on, so an origin with 18966 fails even when
    // its host name is right.
    auto refusal = CheckCrossSite(c.origin, c.host, 18965, local);
    EXPECT_EQ(!refusal.has_value(), c.allowed) << "origin=" << c.origin << " host=" << c.host;
    if (refusal) {
      EXPECT_FALSE(refusal->empty());
    }
  }
}

// Builds a POST whatever the path. The headers are a multimap so that one name can occur twice,
// which the repeated-header cases depend on.
InboundRequest MakeRequest(const std::string& path, std::multimap<std::string, std::string> headers,
                        std::string body = "") {
  InboundRequest request;
  request.method = "POST";
  request.path = path;
  request.headers = std::move(headers);
  request.body = std::move(body);
  return request;
}

TEST(RequestGuardTest, FetchSiteRepeatedHeadersAndNestingAreChecked) {
  const std::vector<std::string> local = {"127.0.0.1"};
  const std::string host = "127.0.0.1:18965";
  // In the nesting cases 64 open brackets pass and 65 are refused with 400, leading blanks
  // notwithstanding. Brackets inside a JSON string do not count, and a body that does not start as
  // JSON is let through for the parser to reject. A repeated Host gets 400 even if both values
  // agree, and the cross-site 403 applies to the API paths but not to the page at "/".
  struct Case {
    InboundRequest request;
    int status;  // 0: passes
  } cases[] = {
      {MakeRequest("/api/dispatch-sms", {{"host", host}, {"sec-fetch-site", "cross-site"}}), 403},
      {MakeRequest("/api/dispatch-sms", {{"host", host}, {"sec-fetch-site", "same-site"}}), 403},  // another port
      {MakeRequest("/api/dispatch-sms", {{"host", host}, {"sec-fetch-site", ""}}), 403},
      {MakeRequest("/api/dispatch-sms", {{"host", host}, {"sec-fetch-site", "Same-Origin"}}), 0},
      {MakeRequest("/api/dispatch-sms", {{"host", host}, {"sec-fetch-site", "none"}}), 0},  // typed in the bar
      {MakeRequest("/api/dispatch-sms", {{"host", host}}), 0},
      {MakeRequest("/", {{"host", host}, {"sec-fetch-site", "cross-site"}}), 0},
      {MakeRequest("/api/state", {{"host", host}, {"host", "evil.example"}}), 400},
      {MakeRequest("/api/state", {{"host", host}, {"host", host}}), 400},
      {MakeRequest("/", {{"host", host}, {"origin", "http://127.0.0.1:18965"}, {"origin", "null"}}), 400},
      {MakeRequest("/api/unit", {{"host", host}}, std::string(64, '[') + std::string(64, ']')), 0},
      {MakeRequest("/api/unit", {{"host", host}}, " " + std::string(65, '[')), 400},
      {MakeRequest("/api/unit", {{"host", host}}, R"({"a":")" + std::string(100, '[') + R"("})"), 0},  // text
      {MakeRequest("/api/unit", {{"host", host}}, "x" + std::string(100, '[')), 0},  // not JSON at all
  };
  for (const Case& c : cases) {
    auto refusal = CheckRequest(c.request, 18965, local);
    // An empty optional is turned into 0 so that passing and refused requests can share one status
    // column.
    EXPECT_EQ(refusal ? refusal->status : 0, c.status) << c.request.path << " " << c.request.body.substr(0, 20);
    if (refusal) {
      EXPECT_FALSE(refusal->message.empty());
    }
  }
}

}  // namespace
}  // namespace kodiva
