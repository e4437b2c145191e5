#pragma once

// delay(ms) on a TimerSource: code whose waits tests drive by hand awaits its timers through this.

#include "core/async/Task.h"
#include "core/async/TimerSource.h"

#include <QObject>

#include <coroutine>
#include <memory>

namespace yorb::core {

class TimerSourceDelay {
public:
  using CancelSafe = void;
  TimerSourceDelay(TimerSource& timers, int ms) : timers_(&timers), ms_(ms < 0 ? 0 : ms) {}
  TimerSourceDelay(TimerSourceDelay&&) noexcept = default;

  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> handle) {
    // The timer is tied to this context: dropping the wait drops the timer with it.
    context_ = std::make_unique<QObject>();
    timers_->singleShot(ms_, context_.get(), [this, handle] {
      context_.release()->deleteLater();
      handle.resume();
    });
  }
  void await_resume() const noexcept {}

private:
  TimerSource* timers_;
  int ms_;
  std::unique_ptr<QObject> context_;
};

inline TimerSourceDelay delayOn(TimerSource& timers, int ms) {
  return TimerSourceDelay(timers, ms);
}

} // namespace yorb::core
