#include "api/request_json.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kodiva {
namespace {

// Whatever the body, the document is the one the JSON library's own parse gives, and a body it
// refuses is refused.
TEST(RequestJsonTest, ParsesExactlyAsTheLibraryDoes) {
  const std::string longText(100000, 'x');
  const std::vector<std::string> bodies = {
      R"({"unitID": 7, "paymentMode": "M-Pesa Paybill", "rentKES": 1500.5, "notes": null, "ok": true})",
      R"({"zeta": 1, "alpha": {"inner": [1, -2, 18446744073709551615, 1e308, "x", [], {}]}, "mid": false})",
      R"({"twice": 1, "other": 2, "twice": 3})",                          // the last value, in the first place
      R"({"esc": "\"q\" \\ \/ \b\f\n\r\t \u00e9 \ud83c\udfe0 \u0000"})",  // escapes, a surrogate pair, a NUL
      R"([{"a": [[[{"b": "deep"}]]]}, 2, "three"])",
      "{\"csvText\": \"" + longText + "\", \"after\": [1, 2]}",
      R"("just a string")",
      "  {\"spaces\" : [ 1 , 2 ] }\n",
      "",
      "{",
      R"({"a": 1,})",
      R"({"a": 1} trailing)",
      R"({"a": "unterminated)",
      R"({"a": "\ud800 lone surrogate"})",
      "{\"bad\": \"\xff\"}",
      R"({"a": 01})",
      R"(/* comment */ {"a": 1})",
  };
  for (const std::string& body : bodies) {
    SCOPED_TRACE(body.substr(0, 80));
    ordered_json expected = ordered_json::parse(body, nullptr, false);
    std::optional<ordered_json> parsed = ParseRequestJson(body);
    if (expected.is_discarded()) {
      EXPECT_FALSE(parsed.has_value());
      continue;
    }
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->dump(), expected.dump());
  }
}

}  // namespace
}  // namespace kodiva
