/*
 * Holds ParseRequestJson to the behaviour of the JSON library by running both over the same list
 * of bodies. The library's result is computed afresh for each body, so the list needs no expected
 * values: a new case is added by adding its text. When the library refuses a body the parser must
 * return nothing, and otherwise the two documents must print the same.
 */
#include "api/request_json.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kodiva {
namespace {

// Whatever the body, the document is the one the JSON library's own parse gives, and a body it
// refuses is refused.
TEST(RequestJsonTest, ParsesExactlyAsTheLibraryDoes) {
  // A string of 100,000 characters, placed before another field so that the reader also has to
  // carry on correctly after it.
  const std::string longText(100000, 'x');
  // The list mixes accepted and refused bodies: escapes, byte sequences that are not valid UTF-8,
  // numbers at and past the 64-bit limits, misplaced commas and brackets, and arrays nested 10,000
  // deep.
  const std::vector<std::string> bodies = {
      R"({"unitID": 7, "paymentMode": "M-Pesa Paybill", "rentKES": 1500.5, "notes": null, "ok": true})",
      R"({"zeta": 1, "alpha": {"inner": [1, -2, 18446744073709551615, 1e308, "x", [], {}]}, "mid": false})",
      R"({"twice": 1, "other": 2, "twice": 3})",                          // the last value, in the first place
      R"({"esc": "\"q\" \\ \/ \b\f\n\r\t \u00e9 \ud83c\udfe0 \u0000"})",  // escapes, a surrogate pair, a NUL
      R"([{"a": [[[{"b": "deep"}]]]}, 2, "three"])",
      R"({"csvText": "Receipt,Amount\r\nSBQ1,\"1,500.00\"\r\n", "esc": "\"q\" \\ \/ \b\f\n\r\t end"})",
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
      // Beyond what the quick reader takes: the library's verdict and document all the same.
      "\xEF\xBB\xBF{\"bom\": 1}",
      R"({"u": "caf\u00e9 \u0041"})",
      "{\"utf8\": \"Wanjir\xC5\xA9 \xE2\x82\xAC \xF0\x9F\x8F\xA0\", \"k\xC3\xA9y\": 1}",
      "{\"overlong\": \"\xC0\xAF\"}",
      "{\"surrogate\": \"\xED\xA0\x80\"}",
      "{\"cut\": \"\xE2\x82\"}",
      "{\"tab\": \"a\tb\"}",
      "{\"nl\": \"a\nb\"}",
      R"({"bad escape": "\x"})",
      R"({"n": [-0, 0.5, 1E+2, 1e-2, -12.50, 9223372036854775807, -9223372036854775808, 18446744073709551616]})",
      R"({"n": 1e400})",
      R"({"n": -})",
      R"({"n": .5})",
      R"({"n": 1.})",
      R"({"n": +1})",
      R"({"n": 1 2})",
      R"({"lit": [true, false, null]})",
      R"({"lit": tru})",
      R"({"lit": truefalse})",
      R"({"lit": nul})",
      R"([1,])",
      R"([,1])",
      R"({,})",
      R"({"a" 1})",
      R"({"a": 1 "b": 2})",
      R"({"a": [1}])",
      R"({"a": {"b": 1])",
      R"({} {})",
      "{\"ws\":\f1}",
      "{\"a\": 1}\n\t ",
      R"({"nested": {"twice": 1, "x": [], "twice": {"deep": [{}]}}, "after": "y"})",
      R"([])",
      R"({})",
      R"(12)",
      "\"\"",
      std::string(10000, '[') + std::string(10000, ']'),
  };
  for (const std::string& body : bodies) {
    SCOPED_TRACE(body.substr(0, 80));
    // The last argument turns exceptions off, so a body that cannot be parsed comes back as a
    // discarded value, tested below.
    ordered_json expected = ordered_json::parse(body, nullptr, false);
    std::optional<ordered_json> parsed = ParseRequestJson(body);
    if (expected.is_discarded()) {
      EXPECT_FALSE(parsed.has_value());
      continue;
    }
    // Stops here if nothing was returned, because the next line reads through the optional.
    ASSERT_TRUE(parsed.has_value());
    // Printed text is stricter than comparing values: the library treats 1 and 1.0 as equal, but
    // they print differently, and the order of the keys shows too.
    EXPECT_EQ(parsed->dump(), expected.dump());
  }
}

}  // namespace
}  // namespace kodiva
