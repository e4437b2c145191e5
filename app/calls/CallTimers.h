#pragma once

// The timers of a call: one-shot timers that can be cancelled, on a timer source tests drive by
// hand, and the stopwatch of the call's duration on a clock tests set.

#include "core/async/TimerSource.h"

#include <QObject>

#include <functional>
#include <memory>

namespace yorb::calls {

// None, or one armed timer. Arming again replaces the armed one; the timer is forgotten before
// its action runs, so the action sees it as not armed and may arm it again.
class CallTimer {
public:
  explicit CallTimer(core::TimerSource* timers) : timers_(timers) {}
  ~CallTimer() = default;
  CallTimer(const CallTimer&) = delete;
  CallTimer& operator=(const CallTimer&) = delete;

  void start(int ms, std::function<void()> fire);
  void cancel() { guard_.reset(); }
  bool isActive() const { return guard_ != nullptr; }

private:
  core::TimerSource* timers_;
  // The armed timer's context: dropping it drops the timer.
  std::unique_ptr<QObject> guard_;
};

// Time since the call's media was confirmed.
class CallStopwatch {
public:
  explicit CallStopwatch(std::function<qint64()> nowMs) : nowMs_(std::move(nowMs)) {}

  bool isRunning() const { return running_; }
  void start();
  void stop();
  void reset();
  qint64 elapsedMs() const;

private:
  std::function<qint64()> nowMs_;
  bool running_ = false;
  qint64 startedAt_ = 0;
  qint64 banked_ = 0; // time counted before the last stop
};

} // namespace yorb::calls
