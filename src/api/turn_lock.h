#pragma once
// The request lock: requests take it in the order they asked for it, so a long request that
// gives way lets every request already waiting go first instead of taking the lock back at once.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>

namespace kodiva {

class TurnLock {
 public:
  void lock() { WaitForTurn(nullptr); }

  // Hands the lock straight to the first in the queue and wakes that one alone. When that one
  // only waits to run quick work (Run), the holder runs it itself and goes on to the next:
  // waking a sleeping thread for each turn cost more than the short requests it would run.
  void unlock() {
    for (int runForOthers = 0;; ++runForOthers) {
      Waiter* next = nullptr;
      {
        std::lock_guard guard(mutex_);
        if (waiting_.empty()) {
          held_ = false;
          return;
        }
        next = waiting_.front();
        waiting_.pop_front();
        if (!next->work || runForOthers == kMostRunForOthers) {
          next->handedOver = true;
          next->wake.notify_one();  // under the mutex: the waiter, on its own stack, may leave once it sees its turn
          return;
        }
      }
      try {
        (*next->work)();
      } catch (...) {
        next->error = std::current_exception();
      }
      std::lock_guard guard(mutex_);
      next->done = true;
      next->wake.notify_one();
    }
  }

  // Runs work in its turn. Quick work may be run by the thread that holds the lock before it;
  // other work (which may take long, or give way) always runs on this thread, so that no
  // request's reply waits for another's long work. What work throws is thrown here.
  void Run(const std::function<void()>& work, bool quick) {
    if (WaitForTurn(quick ? &work : nullptr)) return;
    struct Release {
      TurnLock& lock;
      ~Release() { lock.unlock(); }
    } release{*this};
    work();
  }

  // Called by the holder: queues behind the requests waiting now and takes the lock back after them.
  void GiveWay() {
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
    const std::function<void()>* work = nullptr;
    bool handedOver = false;
    bool done = false;  // another thread ran the work
    std::exception_ptr error;
  };

  // Returns once this thread holds the lock (false), or once the holder ran work for it (true).
  bool WaitForTurn(const std::function<void()>* work) {
    std::unique_lock guard(mutex_);
    if (!held_) {
      held_ = true;
      return false;
    }
    Waiter me;
    me.work = work;
    waiting_.push_back(&me);
    me.wake.wait(guard, [&] { return me.handedOver || me.done; });
    if (!me.done) return false;
    if (me.error) std::rethrow_exception(me.error);
    return true;
  }

  std::mutex mutex_;
  std::deque<Waiter*> waiting_;
  bool held_ = false;
};

}  // namespace kodiva
