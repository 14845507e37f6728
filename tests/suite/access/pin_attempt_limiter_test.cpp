/*
 * Drives a wrong-PIN limiter through a clock the test moves by hand. Each test records failures,
 * shifts nowMs and reads the seconds still to wait. Whole lockouts therefore pass without
 * sleeping.
 */
#include "suite/access/pin_attempt_limiter.h"

#include <gtest/gtest.h>

namespace kodiva {
namespace {

class PinAttemptLimiterTest : public ::testing::Test {
 protected:
  void Fail(int times, const std::string& key = "usr-1") {
    for (int i = 0; i < times; ++i) limiter.RecordFailure(key);
  }
  std::int64_t nowMs = 1'000'000;
  TPinAttemptLimiter limiter{[this] { return nowMs; }};
};

TEST_F(PinAttemptLimiterTest, FiveWrongPinsLockTheAccountForThirtySeconds) {
  Fail(4);
  EXPECT_EQ(limiter.WaitSeconds("usr-1"), 0);
  Fail(1);
  EXPECT_EQ(limiter.WaitSeconds("usr-1"), 30);
  EXPECT_EQ(limiter.WaitSeconds("USR-1"), 30);  // accounts are named without regard to case
  EXPECT_EQ(limiter.WaitSeconds("usr-2"), 0);
  // 999 ms of the 30,000 are left, and a part of a second is reported as a whole one.
  nowMs += 29'001;
  EXPECT_EQ(limiter.WaitSeconds("usr-1"), 1);
  nowMs += 999;
  EXPECT_EQ(limiter.WaitSeconds("usr-1"), 0);
}

TEST_F(PinAttemptLimiterTest, EachFurtherWrongPinDoublesTheWaitUpToFifteenMinutes) {
  Fail(5);
  // The fifth failure gave 30 s; doubling gives 60 to 480, and the next step, 960, is cut to 900.
  const std::int64_t expected[] = {60, 120, 240, 480, 900, 900};
  for (std::int64_t seconds : expected) {
    nowMs += 30 * 60'000;
    Fail(1);
    EXPECT_EQ(limiter.WaitSeconds("usr-1"), seconds);
  }
}

TEST_F(PinAttemptLimiterTest, ARightPinAfterTheWaitStartsTheCountAgain) {
  Fail(5);
  nowMs += 30'000;
  limiter.RecordSuccess("usr-1");
  Fail(4);
  EXPECT_EQ(limiter.WaitSeconds("usr-1"), 0);
  Fail(1);
  EXPECT_EQ(limiter.WaitSeconds("usr-1"), 30);
}

}  // namespace
}  // namespace kodiva
