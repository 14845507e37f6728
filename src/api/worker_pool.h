#pragma once
// A fixed set of threads that run request handlers, so that a handler waiting for the
// ledger lock never holds up the threads that read and write sockets.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace kodiva {

class WorkerPool {
 public:
  // Starts up to threadCount threads; fewer when the system refuses to create more.
  explicit WorkerPool(int threadCount);
  ~WorkerPool();  // runs the jobs already queued, then joins
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // False when the job cannot be taken (no thread could be started, or the pool is closing).
  bool Post(std::function<void()> job);

 private:
  void Work();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  bool closing_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace kodiva
