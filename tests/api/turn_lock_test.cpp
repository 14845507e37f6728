#include "api/turn_lock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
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

// Work queued behind the holder runs in its turn, in order, with each caller waiting until its
// own work is done: quick work on the holder's thread as it lets go, other work on its caller's
// own thread. What a piece of work throws reaches its own caller, and the lock is free afterwards.
TEST(TurnLockTest, QueuedWorkRunsInOrderQuickWorkOnTheHoldersThreadAndErrorsReachTheirCaller) {
  TurnLock lock;
  std::vector<int> order;  // written only under the lock
  std::vector<std::thread::id> ranOn(4), caller(4);
  std::vector<int> finished(4, 0), threw(4, 0);  // an element per caller: no two threads write the same
  lock.lock();
  std::vector<std::thread> callers;
  for (int n = 1; n <= 3; ++n) {
    callers.emplace_back([&, n] {
      const auto i = static_cast<std::size_t>(n);
      caller[i] = std::this_thread::get_id();
      try {
        lock.Run(
            [&] {
              order.push_back(n);
              ranOn[i] = std::this_thread::get_id();
              finished[i] = 1;
              if (n == 2) throw std::runtime_error("disk full");
            },
            /*quick=*/n != 3);
      } catch (const std::runtime_error& error) {
        threw[i] = std::string(error.what()) == "disk full";
      }
      EXPECT_EQ(finished[i], 1) << "Run returned before its work was done";
    });
    WaitUntilQueued(lock, static_cast<std::uint64_t>(n));
  }
  order.push_back(0);
  lock.unlock();
  for (std::thread& t : callers) t.join();
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(ranOn[1], std::this_thread::get_id());
  EXPECT_EQ(ranOn[2], std::this_thread::get_id());
  EXPECT_EQ(ranOn[3], caller[3]) << "work that may take long ran on another request's thread";
  EXPECT_EQ(threw, (std::vector<int>{0, 0, 1, 0}));
  lock.Run([&] { order.push_back(4); }, true);  // free again: runs at once on this thread
  EXPECT_EQ(order.back(), 4);
}

// Work run for another caller may itself give way: the requests waiting behind it go first,
// and the work then finishes in its turn.
TEST(TurnLockTest, WorkRunForAnotherCallerCanGiveWay) {
  TurnLock lock;
  std::vector<int> order;
  lock.lock();
  std::thread longRequest([&] {
    lock.Run(
        [&] {
          order.push_back(1);
          lock.GiveWay();
          order.push_back(3);
        },
        /*quick=*/true);
  });
  WaitUntilQueued(lock, 1);
  std::thread shortRequest([&] {
    lock.lock();
    order.push_back(2);
    lock.unlock();
  });
  WaitUntilQueued(lock, 2);
  lock.unlock();
  longRequest.join();
  shortRequest.join();
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

}  // namespace
}  // namespace kodiva
