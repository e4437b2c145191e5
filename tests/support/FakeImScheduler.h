#pragma once

// A chat-service scheduler on clocks of the test's own: time moves only when the test advances
// it, and the timers due on the way fire in order of their due time (then of arming), each with
// the clocks set to its due time. Timers run on the monotonic clock; the wall clock moves with it
// and can also be set apart from it (shiftWallClock), as a user or a time service sets a clock.

#include "im/connection/ImScheduler.h"

#include <functional>
#include <map>
#include <optional>

namespace yorb::test {

class FakeImScheduler : public im::ImScheduler {
public:
  // Both clocks start at `startMs`.
  explicit FakeImScheduler(qint64 startMs = 1766300000123) : nowMs_(startMs) {}

  qint64 nowMs() const override { return nowMs_ + wallOffsetMs_; }
  qint64 nowMicros() const override { return fixedMicros_ ? *fixedMicros_ : nowMs() * 1000; }
  qint64 monotonicMs() const override { return nowMs_; }
  // Sets the wall clock forward (or back, negative) without time passing: no timer fires.
  void shiftWallClock(qint64 ms) { wallOffsetMs_ += ms; }
  // Holds the microsecond clock still (none: follow the millisecond clock).
  void setFixedMicros(std::optional<qint64> micros) { fixedMicros_ = micros; }

  TimerId start(qint64 delayMs, bool periodic, std::function<void()> fire) override {
    const TimerId id = ++lastId_;
    const qint64 delay = delayMs < 0 ? 0 : delayMs;
    timers_.emplace(id,
                    Timer{nowMs_ + delay, periodic ? qMax<qint64>(1, delay) : 0, std::move(fire)});
    return id;
  }
  void cancel(TimerId id) override { timers_.erase(id); }

  void advance(qint64 ms) {
    const qint64 target = nowMs_ + ms;
    for (;;) {
      auto next = timers_.end();
      for (auto it = timers_.begin(); it != timers_.end(); ++it)
        if (it->second.dueMs <= target &&
            (next == timers_.end() || it->second.dueMs < next->second.dueMs))
          next = it;
      if (next == timers_.end()) break;
      nowMs_ = next->second.dueMs;
      if (next->second.periodMs > 0) {
        next->second.dueMs += next->second.periodMs;
        const std::function<void()> fire = next->second.fire;
        fire();
      } else {
        std::function<void()> fire = std::move(next->second.fire);
        timers_.erase(next);
        fire();
      }
    }
    nowMs_ = target;
  }

  int pendingTimers() const { return int(timers_.size()); }

private:
  struct Timer {
    qint64 dueMs;
    qint64 periodMs; // 0: one-shot
    std::function<void()> fire;
  };

  qint64 nowMs_; // the monotonic clock
  qint64 wallOffsetMs_ = 0;
  std::optional<qint64> fixedMicros_;
  std::map<TimerId, Timer> timers_;
  TimerId lastId_ = 0;
};

} // namespace yorb::test
