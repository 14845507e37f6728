#include "api/turn_lock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace kodiva {
namespace {

void WaitUntilQueued(TurnLock& lock, std::uint64_t count) {
  for (int i = 0; i < 5000 && lock.Waiting() < count; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(lock.Waiting(), count);
}

// A long request that gives way lets every request already waiting run first, in the order
// they came, and holds the lock again afterwards.
TEST(TurnLockTest, GivingWayLetsTheWaitingRequestsGoFirstInOrder) {
  TurnLock lock;
  std::vector<int> order;  // written only under the lock
  lock.lock();
  std::vector<std::thread> waiting;
  for (int n = 1; n <= 3; ++n) {
    waiting.emplace_back([&, n] {
      lock.lock();
      order.push_back(n);
      lock.unlock();
    });
    WaitUntilQueued(lock, static_cast<std::uint64_t>(n));
  }
  order.push_back(0);
  lock.GiveWay();
  order.push_back(0);
  EXPECT_EQ(lock.Waiting(), 0u);
  lock.unlock();
  for (std::thread& t : waiting) t.join();
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 0}));
}

TEST(TurnLockTest, GivingWayWithNobodyWaitingKeepsTheLock) {
  TurnLock lock;
  lock.lock();
  lock.GiveWay();
  bool taken = false;
  std::thread other([&] {
    lock.lock();
    taken = true;
    lock.unlock();
  });
  WaitUntilQueued(lock, 1);
  EXPECT_FALSE(taken);
  lock.unlock();
  other.join();
  EXPECT_TRUE(taken);
}

}  // namespace
}  // namespace kodiva
