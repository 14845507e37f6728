/*
 * Runs posted jobs in order on one worker thread, with one mutex and condition variable for the
 * queue, running_ and failure_. Post waits for room, Drain for an idle worker. failure_ is not
 * cleared, so after a failed job later calls of either throw too.
 */
#include "suite/backup/pipeline_stage.h"

namespace kodiva {

TPipelineStage::TPipelineStage(std::size_t depth) : depth_(depth) {
  worker_ = std::jthread([this](std::stop_token stop) { Run(stop); });
}

TPipelineStage::~TPipelineStage() {
  worker_.request_stop();
  changed_.notify_all();
}

void TPipelineStage::RethrowFailure() {
  if (failure_) std::rethrow_exception(failure_);
}

void TPipelineStage::Post(std::function<void()> job) {
  std::unique_lock lock(mutex_);
  // The running job is not counted: a depth of 2 allows 3 unfinished jobs.
  changed_.wait(lock, [&] { return failure_ || jobs_.size() < depth_; });
  RethrowFailure();
  jobs_.push_back(std::move(job));
  changed_.notify_all();
}

void TPipelineStage::Drain() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return failure_ || (jobs_.empty() && !running_); });
  RethrowFailure();
}

void TPipelineStage::Run(std::stop_token stop) {
  while (true) {
    std::function<void()> job;
    {
      std::unique_lock lock(mutex_);
      if (!changed_.wait(lock, stop, [&] { return !jobs_.empty(); })) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
      // Set under the same lock as the pop, or Drain could see an empty queue while the job still
      // runs.
      running_ = true;
    }
    std::exception_ptr failure;
    try {
      job();
    } catch (...) {
      failure = std::current_exception();
    }
    std::lock_guard lock(mutex_);
    running_ = false;
    if (failure && !failure_) {
      failure_ = failure;
      jobs_.clear();
    }
    changed_.notify_all();
  }
}

}  // namespace kodiva
