#pragma once
// One stage of a backup's pipeline on a thread of its own: jobs run one at a time, in the
// order they were posted, while the poster goes on with the next piece. At most `depth`
// jobs wait, which bounds the memory they hold. The first exception a job throws comes
// back to the poster from the next Post or from Drain; later jobs are then dropped.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace kodiva {

class TPipelineStage {
 public:
  explicit TPipelineStage(std::size_t depth);
  // Jobs not yet run are dropped.
  ~TPipelineStage();
  TPipelineStage(const TPipelineStage&) = delete;
  TPipelineStage& operator=(const TPipelineStage&) = delete;

  void Post(std::function<void()> job);
  // Waits until every job posted has run.
  void Drain();

 private:
  void Run(std::stop_token stop);
  void RethrowFailure();

  std::size_t depth_;
  std::mutex mutex_;
  std::condition_variable_any changed_;
  std::deque<std::function<void()>> jobs_;
  bool running_ = false;
  std::exception_ptr failure_;
  std::jthread worker_;
};

}  // namespace kodiva
