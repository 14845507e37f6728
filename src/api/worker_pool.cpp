/*
 * Jobs travel from Post through one mutex-guarded queue to threads that loop in Work, and the
 * destructor lets those threads empty the queue before it joins them.
 */
#include "api/worker_pool.h"

#include <system_error>

namespace kodiva {

WorkerPool::WorkerPool(int threadCount) {
  for (int i = 0; i < threadCount; ++i) {
    try {
      threads_.emplace_back([this] { Work(); });
    } catch (const std::system_error&) {
      break;  // serve with the threads we have
    }
  }
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
  }
  wake_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

bool WorkerPool::Post(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    if (closing_ || threads_.empty()) return false;
    jobs_.push_back(std::move(job));
  }
  wake_.notify_one();
  return true;
}

void WorkerPool::Work() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return closing_ || !jobs_.empty(); });
      // The wait also ends on closing, so an empty queue here means the pool is closing; jobs
      // queued before that still run first.
      if (jobs_.empty()) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    job();
  }
}

}  // namespace kodiva
