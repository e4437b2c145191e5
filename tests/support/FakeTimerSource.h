#pragma once

#include "core/async/TimerSource.h"

#include <QPointer>

#include <functional>
#include <vector>

namespace yorb::test {

// A timer source whose time moves only when the test says so. advance() runs every timer that
// falls due, in due order (timers added while running are honoured when due in the same step).
class FakeTimerSource : public core::TimerSource {
public:
  void singleShot(int ms, QObject* context, std::function<void()> fn) override {
    timers_.push_back(
        {now_ + (ms < 0 ? 0 : ms), seq_++, context, context != nullptr, std::move(fn)});
  }

  void advance(qint64 ms) {
    const qint64 end = now_ + ms;
    for (;;) {
      auto next = timers_.end();
      for (auto it = timers_.begin(); it != timers_.end(); ++it)
        if (it->due <= end && (next == timers_.end() || it->due < next->due ||
                               (it->due == next->due && it->seq < next->seq)))
          next = it;
      if (next == timers_.end()) break;
      Timer timer = std::move(*next);
      timers_.erase(next);
      now_ = timer.due;
      if (!timer.hadContext || timer.context) timer.fn();
    }
    now_ = end;
  }
  // Runs what is due now: the "next frame" of code that waits for one.
  void nextFrame() { advance(0); }

  qint64 now() const { return now_; }
  std::size_t pending() const { return timers_.size(); }

private:
  struct Timer {
    qint64 due;
    quint64 seq;
    QPointer<QObject> context;
    bool hadContext;
    std::function<void()> fn;
  };
  std::vector<Timer> timers_;
  qint64 now_ = 0;
  quint64 seq_ = 0;
};

} // namespace yorb::test
