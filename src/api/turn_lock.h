#pragma once
// The request lock: requests take it in the order they asked for it, so a long request that
// gives way lets every request already waiting go first instead of taking the lock back at once.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>

namespace kodiva {

class TurnLock {
 public:
  void lock() {
    std::unique_lock guard(mutex_);
    if (!held_) {
      held_ = true;
      return;
    }
    Waiter me;
    waiting_.push_back(&me);
    me.wake.wait(guard, [&] { return me.handedOver; });
  }

  // Hands the lock straight to the first in the queue and wakes that one alone: waking every
  // waiter to see whose turn it is cost more than the short requests they wait for.
  void unlock() {
    std::lock_guard guard(mutex_);
    if (waiting_.empty()) {
      held_ = false;
      return;
    }
    Waiter* next = waiting_.front();
    waiting_.pop_front();
    next->handedOver = true;
    next->wake.notify_one();  // under the mutex: the waiter, on its own stack, may leave once it sees its turn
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
  struct Waiter {
    std::condition_variable wake;
    bool handedOver = false;
  };
  std::mutex mutex_;
  std::deque<Waiter*> waiting_;
  bool held_ = false;
};

}  // namespace kodiva
