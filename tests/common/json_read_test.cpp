/*
 * Checks how typed values are read from a JSON request body. Each test wraps a parsed body in
 * JsonBody and asks for a key with a default, which comes back when the key is missing or holds
 * another type. Two rules build on this: TakeText may empty the body it reads from, and the
 * two-name forms try the second spelling when the first gives no usable value.
 */
#include "common/json_read.h"

#include <gtest/gtest.h>

namespace kodiva {
namespace {

using Json = nlohmann::ordered_json;

TEST(JsonRequestTest, AValueOfAnotherTypeTakesTheDefault) {
  Json body = Json::parse(R"({"name":"Wanjiru","rent":"9000","amount":9000.5,"count":7,"flag":true,
                              "nothing":null,"list":[1],"zero":0,"off":0})");
  JsonBody r(body);
  EXPECT_EQ(r.Text("name", "x"), "Wanjiru");
  EXPECT_EQ(r.Text("amount", "x"), "x");
  EXPECT_EQ(r.Text("nothing", "x"), "x");
  EXPECT_EQ(r.Text("Name", "x"), "x");  // keys match with case
  EXPECT_EQ(r.Number("rent", 0), 0);    // a number sent as a string is absent
  EXPECT_EQ(r.Number("amount", 0), 9000.5);
  EXPECT_EQ(r.Number("count", 0), 7);
  // The default differs from 0, so a list quietly read as 0 would be noticed.
  EXPECT_EQ(r.Number("list", -1), -1);
  EXPECT_EQ(r.Flag("flag", false), true);
  EXPECT_EQ(r.Flag("off", true), true);  // 0 is not a flag
  EXPECT_EQ(r.Integer("name", 5), 5);
  // Has asks only whether the key is there, so null counts, although Text gives the default for
  // it.
  EXPECT_TRUE(r.Has("nothing"));
  EXPECT_FALSE(r.Has("missing"));
}

// A large upload is moved out of a body that may change, and copied from one that may not.
TEST(JsonRequestTest, TakeTextMovesTheTextOutOnlyOfAChangeableBody) {
  const std::string large(100000, 'x');
  Json body = Json{{"csvText", large}, {"count", 7}};
  EXPECT_EQ(JsonBody(body).TakeText("csvText", "fallback"), large);
  // The key stays in the body with an empty text, so a second read would not get the upload again.
  EXPECT_EQ(body["csvText"], "");
  EXPECT_EQ(JsonBody(body).TakeText("count", "fallback"), "fallback");  // another type counts as absent
  EXPECT_EQ(JsonBody(body).TakeText("missing", "fallback"), "fallback");
  EXPECT_EQ(body["count"], 7);

  const Json kept = Json{{"csvText", large}};
  EXPECT_EQ(JsonBody(kept).TakeText("csvText", ""), large);
  EXPECT_EQ(kept["csvText"], large);
}

TEST(JsonRequestTest, IntegersRoundHalvesToEvenAndStayInRange) {
  struct Case {
    const char* json;
    // Halves go to the even neighbour, 2.5 to 2 and 3.5 to 4, and values outside the 32-bit range
    // stop at its ends. The last row is the largest unsigned 64-bit number: read as signed it
    // would turn into -1.
    std::int32_t expected;
  } cases[] = {{"2.5", 2},           {"3.5", 4},           {"-2.5", -2},          {"2.4999", 2},
               {"2.51", 3},          {"7", 7},             {"-7", -7},            {"1e12", 2147483647},
               {"-1e12", -2147483648}, {"99999999999", 2147483647}, {"18446744073709551615", 2147483647}};
  for (const Case& c : cases) {
    // Parsing from text lets the parser choose signed, unsigned or floating storage, so each kind
    // is covered.
    Json body = Json::parse(std::string(R"({"id":)") + c.json + "}");
    EXPECT_EQ(JsonBody(body).Integer("id", 0), c.expected) << c.json;
  }
}

TEST(JsonRequestTest, TheCamelCaseSpellingWinsOverTheSnakeCaseOne) {
  Json both = Json::parse(R"({"house_code":"A1","houseCode":"B2","mark_vacant":true,"markVacant":false})");
  Json snakeOnly = Json::parse(R"({"house_code":"A1","mark_vacant":true})");
  Json wrongCamel = Json::parse(R"({"house_code":"A1","houseCode":5})");
  EXPECT_EQ(JsonBody(both).Text("houseCode", "house_code", ""), "B2");
  // A camelCase false is a real answer and must not be taken for a missing one, which would let
  // the snake_case true through.
  EXPECT_EQ(JsonBody(both).Flag("markVacant", "mark_vacant", false), false);
  EXPECT_EQ(JsonBody(snakeOnly).Text("houseCode", "house_code", ""), "A1");
  EXPECT_EQ(JsonBody(snakeOnly).Flag("markVacant", "mark_vacant", false), true);
  // A camelCase value of the wrong type counts as absent, so the snake_case one is used before the
  // default.
  EXPECT_EQ(JsonBody(wrongCamel).Text("houseCode", "house_code", ""), "A1");
  EXPECT_EQ(JsonBody(Json::object()).Text("houseCode", "house_code", "none"), "none");
}

}  // namespace
}  // namespace kodiva
