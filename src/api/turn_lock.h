#pragma once
// The request lock: requests take it in the order they asked for it, so a long request that
// gives way lets every request already waiting go first instead of taking the lock back at once.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace kodiva {

// A transaction that the quick writes queued behind the holder may share, so that one commit
// keeps them all. Each write is still undone alone when it fails; none is answered before
// the commit has kept it.
class SharedTransaction {
 public:
  virtual ~SharedTransaction() = default;
  // False when it cannot begin now: the writes then run one by one, as without it.
  virtual bool Begin() = 0;
  // Whether the transaction begun is still open: a failing write may have ended it, and
  // undone the writes before it with it.
  virtual bool StillOpen() = 0;
  // Throws when the writes could not be kept; they are then undone. Ends the transaction.
  virtual void Commit() = 0;
  // Undoes whatever is left of the transaction and ends it.
  virtual void Abandon() = 0;
};

// What a caller whose write shared a transaction is told when that transaction was not kept.
class SharedWriteLost : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TurnLock {
 public:
  enum class Work {
    kOwn,         // may take long, give way or run unlocked: always runs on its caller's thread
    kQuick,       // ends within a few milliseconds: may run on the holder's thread
    kQuickWrite,  // quick, writes, never gives way: may also share the holder's transaction
  };

  // Given once, before the lock is used; without it quick writes run one by one.
  void ShareTransactions(SharedTransaction* shared, std::string lostMessage) {
    shared_ = shared;
    lostMessage_ = std::move(lostMessage);
  }

  void lock() { WaitForTurn(nullptr, Work::kOwn); }

  // Hands the lock straight to the first in the queue and wakes that one alone. When that one
  // only waits to run quick work (Run), the holder runs it itself and goes on to the next:
  // waking a sleeping thread for each turn cost more than the short requests it would run.
  // Quick writes run this way share one transaction, committed before anything else runs.
  void unlock() {
    std::vector<Waiter*> group;  // ran in the open shared transaction, waiting for its commit
    for (int runForOthers = 0;;) {
      Waiter* next = nullptr;
      {
        std::unique_lock guard(mutex_);
        Waiter* front = waiting_.empty() ? nullptr : waiting_.front();
        const bool runsHere = front && front->kind != Work::kOwn && runForOthers < kMostRunForOthers;
        if (!group.empty() && !(runsHere && front->kind == Work::kQuickWrite)) {
          guard.unlock();
          CommitGroup(group);
          continue;
        }
        if (!front) {
          held_ = false;
          return;
        }
        waiting_.pop_front();
        next = front;
        if (!runsHere) {
          next->handedOver = true;
          next->wake.notify_one();  // under the mutex: the waiter, on its own stack, may leave once it sees its turn
          return;
        }
      }
      ++runForOthers;
      const bool shares = next->kind == Work::kQuickWrite && shared_ && (!group.empty() || BeginGroup());
      try {
        (*next->work)();
      } catch (...) {
        next->error = std::current_exception();
      }
      if (shares) {
        group.push_back(next);
        if (!shared_->StillOpen()) {
          // A write failed in a way that ended the transaction: nothing in it was kept.
          groupOpen_ = false;
          shared_->Abandon();
          Finish(group, std::make_exception_ptr(SharedWriteLost(lostMessage_)));
        }
        continue;
      }
      std::lock_guard guard(mutex_);
      next->done = true;
      next->wake.notify_one();
    }
  }

  // Runs work in its turn; see Work for which thread may run it. What work throws is thrown
  // here, and so is SharedWriteLost when a quick write was undone with the transaction it shared.
  void Run(const std::function<void()>& work, Work kind) {
    if (WaitForTurn(&work, kind)) return;
    struct Release {
      TurnLock& lock;
      ~Release() { lock.unlock(); }
    } release{*this};
    work();
  }

  // Called by the holder: queues behind the requests waiting now and takes the lock back after them.
  void GiveWay() {
    if (groupOpen_) throw std::logic_error("a write that shares a transaction cannot give way");
    unlock();
    lock();
  }

  // How many are queued behind the holder.
  std::uint64_t Waiting() {
    std::lock_guard guard(mutex_);
    return waiting_.size();
  }

 private:
  // A holder that runs others' work goes on to its own reply after this many, handing the
  // lock on, so that its own client is not kept waiting behind a long queue.
  static constexpr int kMostRunForOthers = 8;

  struct Waiter {
    std::condition_variable wake;
    const std::function<void()>* work = nullptr;  // run by the holder unless kind is kOwn
    Work kind = Work::kOwn;
    bool handedOver = false;
    bool done = false;  // another thread ran the work
    std::exception_ptr error;
  };

  bool BeginGroup() {
    groupOpen_ = shared_->Begin();
    return groupOpen_;
  }

  void CommitGroup(std::vector<Waiter*>& group) {
    groupOpen_ = false;
    std::exception_ptr lost;
    try {
      shared_->Commit();
    } catch (const std::exception& error) {
      lost = std::make_exception_ptr(SharedWriteLost(error.what()));
    }
    Finish(group, lost);
  }

  // Tells each waiter of the group its work is done (or lost), and empties the group.
  void Finish(std::vector<Waiter*>& group, const std::exception_ptr& lost) {
    std::lock_guard guard(mutex_);
    for (Waiter* waiter : group) {
      if (lost) waiter->error = lost;
      waiter->done = true;
      waiter->wake.notify_one();
    }
    group.clear();
  }

  // Returns once this thread holds the lock (false), or once the holder ran work for it (true).
  bool WaitForTurn(const std::function<void()>* work, Work kind) {
    std::unique_lock guard(mutex_);
    if (!held_) {
      held_ = true;
      return false;
    }
    Waiter me;
    me.work = work;
    me.kind = kind;
    waiting_.push_back(&me);
    me.wake.wait(guard, [&] { return me.handedOver || me.done; });
    if (!me.done) return false;
    if (me.error) std::rethrow_exception(me.error);
    return true;
  }

  std::mutex mutex_;
  std::deque<Waiter*> waiting_;
  bool held_ = false;
  SharedTransaction* shared_ = nullptr;
  std::string lostMessage_;
  bool groupOpen_ = false;  // only the holder reads or writes it
};

}  // namespace kodiva
