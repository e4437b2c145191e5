#pragma once

// Combinators over Task: a time limit that does not cancel, waiting for all, and keeping a
// coroutine lambda alive for as long as its run.

#include "core/async/Task.h"
#include "core/async/TimerSource.h"

#include <QTimer>

#include <memory>
#include <type_traits>
#include <vector>

namespace yorb::core {

namespace detail {

template <class T> class TimeoutAwaiter : public CompletionNode {
public:
  using CancelSafe = void;
  using Fallback = std::conditional_t<std::is_void_v<T>, bool, T>;
  using Result = std::conditional_t<std::is_void_v<T>, bool, T>;

  TimeoutAwaiter(Task<T> task, int ms, Fallback fallback, TimerSource* timers = nullptr)
      : task_(std::move(task)), ms_(ms < 0 ? 0 : ms), fallback_(std::move(fallback)),
        timers_(timers) {}
  TimeoutAwaiter(TimeoutAwaiter&& other) noexcept
      : task_(std::move(other.task_)), ms_(other.ms_), fallback_(std::move(other.fallback_)),
        timers_(other.timers_) {}
  ~TimeoutAwaiter() { unlink(); }

  bool await_ready() const noexcept { return !task_.isValid() || task_.isFinished(); }
  void await_suspend(std::coroutine_handle<> waiter) {
    waiter_ = waiter;
    fire = &TimeoutAwaiter::onFinished;
    task_.promise().addWaiter(this);
    if (timers_) {
      // The context goes with this awaiter, which cancels the timer.
      context_ = std::make_unique<QObject>();
      timers_->singleShot(ms_, context_.get(), [this] {
        unlink();
        timedOut_ = true;
        context_.release()->deleteLater();
        waiter_.resume();
      });
      return;
    }
    timer_ = std::make_unique<QTimer>();
    timer_->setSingleShot(true);
    QObject::connect(timer_.get(), &QTimer::timeout, timer_.get(), [this] {
      // The inner task keeps running; only this wait ends.
      unlink();
      timedOut_ = true;
      timer_.release()->deleteLater();
      waiter_.resume();
    });
    timer_->start(ms_);
  }
  Result await_resume() {
    if constexpr (std::is_void_v<T>) {
      return !timedOut_;
    } else {
      if (timedOut_) return std::move(fallback_);
      if (!task_.isValid() || !task_.promise().value()) return T{};
      return *task_.promise().value();
    }
  }

private:
  static void onFinished(CompletionNode* node) {
    auto* self = static_cast<TimeoutAwaiter*>(node);
    self->timer_.reset();
    self->context_.reset();
    self->waiter_.resume();
  }

  Task<T> task_;
  int ms_;
  Fallback fallback_;
  TimerSource* timers_;
  std::unique_ptr<QTimer> timer_;
  std::unique_ptr<QObject> context_;
  std::coroutine_handle<> waiter_;
  bool timedOut_ = false;
};

} // namespace detail

// The task's value, or `fallback` once `ms` have passed. The task is not cancelled: it runs on,
// and whoever else awaits it or registered `then` on it still gets its late value. The limit runs
// on `timers` when one is given (tests hand in a clock of their own), else on a QTimer.
template <class T>
requires(!std::is_void_v<T>) Task<T> withTimeout(Task<T> task, int ms, T fallback,
                                                 TimerSource* timers = nullptr) {
  co_return co_await detail::TimeoutAwaiter<T>(std::move(task), ms, std::move(fallback), timers);
}

// True when the task ended within `ms`; it runs on either way.
inline Task<bool> withTimeout(Task<void> task, int ms) {
  co_return co_await detail::TimeoutAwaiter<void>(std::move(task), ms, false);
}

// Completes once every task has ended, in any way; it never fails. Values keep the tasks' order.
template <class T>
requires(!std::is_void_v<T>) Task<std::vector<T>> whenAll(std::vector<Task<T>> tasks) {
  std::vector<T> values;
  values.reserve(tasks.size());
  for (Task<T>& task : tasks)
    values.push_back(co_await task);
  co_return values;
}

inline Task<void> whenAll(std::vector<Task<void>> tasks) {
  for (Task<void>& task : tasks)
    co_await task;
}

// Tasks of different types; their values are dropped.
template <class... T>
requires(sizeof...(T) > 1) Task<void> whenAll(Task<T>... tasks) {
  (co_await tasks, ...);
}

// Calls fn and awaits its task while fn itself stays alive: a coroutine lambda's captures live in
// the lambda object, which must outlive its run.
template <class F, class R = std::invoke_result_t<F&>> R invokeHeld(F fn) {
  if constexpr (std::is_void_v<typename R::value_type>)
    co_await fn();
  else
    co_return co_await fn();
}

} // namespace yorb::core
