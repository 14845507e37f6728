#pragma once
// The request lock: requests take it in the order they asked for it, so a long request that
// gives way lets every request already waiting go first instead of taking the lock back at once.

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace kodiva {

class TurnLock {
 public:
  void lock() {
    std::unique_lock guard(mutex_);
    std::uint64_t ticket = nextTicket_++;
    turnChanged_.wait(guard, [&] { return serving_ == ticket; });
  }

  void unlock() {
    {
      std::lock_guard guard(mutex_);
      ++serving_;
    }
    turnChanged_.notify_all();
  }

  // Called by the holder: queues behind the requests waiting now and takes the lock back after them.
  void GiveWay() {
    unlock();
    lock();
  }

  // How many are queued behind the holder.
  std::uint64_t Waiting() {
    std::lock_guard guard(mutex_);
    return nextTicket_ - serving_ - (nextTicket_ > serving_ ? 1 : 0);
  }

 private:
  std::mutex mutex_;
  std::condition_variable turnChanged_;
  std::uint64_t nextTicket_ = 0;
  std::uint64_t serving_ = 0;
};

}  // namespace kodiva
