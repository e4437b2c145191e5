#pragma once

#include "core/async/Task.h"
#include "im/connection/ImScheduler.h"

#include <coroutine>
#include <memory>
#include <utility>

namespace yorb::im {

// Waits `ms` on a chat-service scheduler, so that tests run the pause on their own clock. Dropped
// while waiting, it cancels its timer.
class SchedulerDelay {
public:
  using CancelSafe = void;
  SchedulerDelay(std::shared_ptr<ImScheduler> scheduler, qint64 ms)
      : scheduler_(std::move(scheduler)), ms_(ms < 0 ? 0 : ms) {}
  SchedulerDelay(SchedulerDelay&& other) noexcept
      : scheduler_(std::move(other.scheduler_)), ms_(other.ms_),
        timer_(std::exchange(other.timer_, 0)) {}
  SchedulerDelay(const SchedulerDelay&) = delete;
  SchedulerDelay& operator=(const SchedulerDelay&) = delete;
  ~SchedulerDelay() {
    if (timer_ && scheduler_) scheduler_->cancel(timer_);
  }

  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> handle) {
    timer_ = scheduler_->start(ms_, false, [this, handle] {
      timer_ = 0;
      handle.resume();
    });
  }
  void await_resume() const noexcept {}

private:
  std::shared_ptr<ImScheduler> scheduler_;
  qint64 ms_;
  ImScheduler::TimerId timer_ = 0;
};

} // namespace yorb::im
