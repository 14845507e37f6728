#include "common/versions.h"

#include <gtest/gtest.h>

namespace kodiva {
namespace {

TEST(CompareVersionsTest, ComparesTheFirstThreeNumbers) {
  struct Case {
    const char* a;
    const char* b;
    int expected;
  };
  const Case cases[] = {
      {"1.2.0", "1.2.0", 0},     {"1.2.0.9", "1.2.0", 0},  // components after the third are ignored
      {"V1.10", "1.9", 1},       {"1.2", "1.2.0", 0},      {"v1.2.0", "1.2.0", 0},
      {" 1.2.1 ", "1.2.0", 1},   {"1.2.0", "1.2.1", -1},   {"2", "1.99.99", 1},
      {"1.x.5", "1.0.5", 0},     // a component that is not a number counts as 0
      {"", "0.0.0", 0},          {"1.3.0", "", 1},         {"1.2.-1", "1.2.0", 0},
      {"10.0.0", "9.9.9", 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CompareVersions(c.a, c.b), c.expected) << c.a << " vs " << c.b;
    EXPECT_EQ(CompareVersions(c.b, c.a), -c.expected) << c.b << " vs " << c.a;
  }
}

}  // namespace
}  // namespace kodiva
