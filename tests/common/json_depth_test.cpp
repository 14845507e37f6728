#include "common/json_depth.h"

#include <gtest/gtest.h>

#include <string>

namespace kodiva {
namespace {

TEST(JsonDepthTest, CountsOnlyBracketsOutsideStrings) {
  auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  struct Case {
    std::string text;
    bool exceeds;
  } cases[] = {
      {nested(64), false},
      {nested(65), true},
      {"{\"a\":" + nested(63) + "}", false},
      {"{\"a\":" + nested(64) + "}", true},
      {std::string(10000, '[') + "]", true},           // never closed
      {"\"" + std::string(1000, '{') + "\"", false},   // inside a string
      {"[\"\\\"" + std::string(100, '[') + "\"]", false},  // an escaped quote does not end the string
      {"[\"\\\\\"" + std::string(100, '[') + "]", true},  // an escaped backslash does
      {"[\"a\\\\\",\"\\\"\"," + nested(64) + "]", true},  // strings with escapes, then brackets outside any
      {"[\"a\\\\\",\"" + std::string(100, '[') + "\\\"\"]", false},  // an escape after a stretch without any
      {std::string(1000, ']') + nested(64), false},    // stray closers do not buy depth
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(JsonNestingExceeds(c.text), c.exceeds) << c.text.substr(0, 80);
}

}  // namespace
}  // namespace kodiva
