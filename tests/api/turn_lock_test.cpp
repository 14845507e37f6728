#include "api/turn_lock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <functional>
#include <string>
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
            n != 3 ? TurnLock::Work::kQuick : TurnLock::Work::kOwn);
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
  lock.Run([&] { order.push_back(4); }, TurnLock::Work::kQuick);  // free again: runs at once on this thread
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
        TurnLock::Work::kQuick);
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

// A transaction of its own for the tests: records what the lock asks of it, and can be told
// to refuse to begin, to fail its commit, or to have ended under a write.
class RecordingTransaction : public SharedTransaction {
 public:
  bool Begin() override {
    Add("begin");
    open = beginWorks;
    return beginWorks;
  }
  bool StillOpen() override { return open; }
  void Commit() override {
    Add("commit");
    open = false;
    if (commitFails) throw std::runtime_error("disk full");
  }
  void Abandon() override {
    Add("abandon");
    open = false;
  }

  void Add(std::string entry) {
    std::lock_guard guard(mutex);
    log.push_back(std::move(entry));
  }
  std::vector<std::string> Snapshot() {
    std::lock_guard guard(mutex);
    return log;
  }

  std::mutex mutex;  // callers read the log while the holder goes on writing it
  std::vector<std::string> log;
  bool beginWorks = true, commitFails = false, open = false;
};

struct QueuedCall {
  TurnLock::Work kind;
  std::function<void(RecordingTransaction&)> work = [](RecordingTransaction&) {};
};

struct CallOutcome {
  std::string error;                  // what Run threw, if anything
  std::vector<std::string> logAtEnd;  // the transaction's log as Run returned
};

// Queues the calls behind a holder, in order, lets go, and returns what each caller saw.
std::vector<CallOutcome> RunQueuedBehindHolder(RecordingTransaction& transaction, const std::vector<QueuedCall>& calls) {
  TurnLock lock;
  lock.ShareTransactions(&transaction, "lost with the others");
  std::vector<CallOutcome> outcomes(calls.size());
  lock.lock();
  std::vector<std::thread> callers;
  for (std::size_t i = 0; i < calls.size(); ++i) {
    callers.emplace_back([&, i] {
      try {
        lock.Run(
            [&] {
              transaction.Add("work " + std::to_string(i));
              calls[i].work(transaction);
            },
            calls[i].kind);
      } catch (const std::exception& error) {
        outcomes[i].error = error.what();
      }
      outcomes[i].logAtEnd = transaction.Snapshot();
    });
    WaitUntilQueued(lock, i + 1);
  }
  lock.unlock();
  for (std::thread& t : callers) t.join();
  return outcomes;
}

using W = TurnLock::Work;

// Quick writes queued behind the holder share one transaction, and none of their callers
// returns before it commits; any other turn commits the open transaction before it runs.
TEST(TurnLockTest, QueuedWritesShareOneCommitThatComesBeforeAnythingElse) {
  RecordingTransaction transaction;
  std::vector<CallOutcome> outcomes =
      RunQueuedBehindHolder(transaction, {{W::kQuickWrite}, {W::kQuickWrite}, {W::kQuick}, {W::kQuickWrite}, {W::kOwn}});
  EXPECT_EQ(transaction.log, (std::vector<std::string>{"begin", "work 0", "work 1", "commit", "work 2", "begin",
                                                        "work 3", "commit", "work 4"}));
  for (const CallOutcome& outcome : outcomes) EXPECT_EQ(outcome.error, "");
  for (std::size_t i : {0u, 1u, 3u}) {
    const std::vector<std::string>& seen = outcomes[i].logAtEnd;
    auto own = std::find(seen.begin(), seen.end(), "work " + std::to_string(i));
    EXPECT_NE(std::find(own, seen.end(), "commit"), seen.end()) << "write " << i << " returned before its commit";
  }
}

// A commit that fails reaches every caller whose write it held; a write that ended the
// transaction (undoing those before it) is reported lost for all of them, and the writes
// after it start afresh; when the transaction cannot begin, each write runs alone.
TEST(TurnLockTest, WritesUndoneWithTheirSharedTransactionAreReportedToEachCaller) {
  {
    RecordingTransaction transaction;
    transaction.commitFails = true;
    std::vector<CallOutcome> outcomes = RunQueuedBehindHolder(transaction, {{W::kQuickWrite}, {W::kQuickWrite}});
    EXPECT_EQ(outcomes[0].error, "disk full");
    EXPECT_EQ(outcomes[1].error, "disk full");
  }
  {
    RecordingTransaction transaction;
    auto endsTheTransaction = [](RecordingTransaction& t) { t.open = false; };
    std::vector<CallOutcome> outcomes = RunQueuedBehindHolder(
        transaction, {{W::kQuickWrite}, {W::kQuickWrite, endsTheTransaction}, {W::kQuickWrite}});
    EXPECT_EQ(transaction.log, (std::vector<std::string>{"begin", "work 0", "work 1", "abandon", "begin", "work 2",
                                                          "commit"}));
    EXPECT_EQ(outcomes[0].error, "lost with the others");
    EXPECT_EQ(outcomes[1].error, "lost with the others");
    EXPECT_EQ(outcomes[2].error, "");
  }
  {
    RecordingTransaction transaction;
    transaction.beginWorks = false;
    std::vector<CallOutcome> outcomes = RunQueuedBehindHolder(transaction, {{W::kQuickWrite}, {W::kQuickWrite}});
    EXPECT_EQ(transaction.log, (std::vector<std::string>{"begin", "work 0", "begin", "work 1"}));
    EXPECT_EQ(outcomes[0].error, "");
    EXPECT_EQ(outcomes[1].error, "");
  }
}

}  // namespace
}  // namespace kodiva
