/*
 * Runs callbacks on Qt timers, found again by id, and wraps them in a single-timer field that can
 * be re-armed. A timeout looks its entry up by id, so a cancelled timer finds nothing and does
 * nothing. ImTimer adds a generation counter that turns away callbacks of an earlier arming.
 */
#include "im/connection/ImScheduler.h"

#include "core/time/MonotonicClock.h"

#include <QDateTime>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <limits>
#include <unordered_map>

namespace yorb::im {

namespace {

class SystemScheduler final : public ImScheduler {
public:
  ~SystemScheduler() override {
    for (auto& [id, entry] : timers_)
      delete entry.timer;
  }

  qint64 nowMs() const override { return QDateTime::currentMSecsSinceEpoch(); }
  qint64 nowMicros() const override {
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
  }
  qint64 monotonicMs() const override { return core::monotonicMs(); }

  TimerId start(qint64 delayMs, bool periodic, std::function<void()> fire) override {
    // Counting starts at 1, which keeps 0 free to mean no timer in ImTimer.
    const TimerId id = ++lastId_;
    auto* timer = new QTimer;
    timer->setSingleShot(!periodic);
    timer->setTimerType(Qt::PreciseTimer);
    // QTimer takes an int: a delay of -5 becomes 0, and 3000000000 becomes 2147483647.
    timer->setInterval(int(std::clamp<qint64>(delayMs, 0, std::numeric_limits<int>::max())));
    timers_.emplace(id, Entry{timer, std::move(fire), periodic});
    QObject::connect(timer, &QTimer::timeout, timer, [this, id] { onTimeout(id); });
    timer->start();
    return id;
  }

  void cancel(TimerId id) override {
    const auto it = timers_.find(id);
    if (it == timers_.end()) return;
    // Stopped first, because deleteLater leaves the timer alive until the event loop gets to it.
    it->second.timer->stop();
    // The timer may be delivering the timeout that got here.
    it->second.timer->deleteLater();
    timers_.erase(it);
  }

private:
  struct Entry {
    QTimer* timer;
    std::function<void()> fire;
    bool periodic;
  };

  void onTimeout(TimerId id) {
    const auto it = timers_.find(id);
    if (it == timers_.end()) return;
    if (it->second.periodic) {
      // A copy: the callback may cancel its own timer.
      const std::function<void()> fire = it->second.fire;
      fire();
      return;
    }
    // Moved out because erasing destroys the entry; erased before the call so that the callback
    // finds its own id already finished.
    std::function<void()> fire = std::move(it->second.fire);
    it->second.timer->deleteLater();
    timers_.erase(it);
    fire();
  }

  std::unordered_map<TimerId, Entry> timers_;
  TimerId lastId_ = 0;
};

} // namespace

std::shared_ptr<ImScheduler> ImScheduler::system() {
  return std::make_shared<SystemScheduler>();
}

void ImTimer::startOnce(qint64 delayMs, std::function<void()> fire) {
  arm(delayMs, false, std::move(fire));
}

void ImTimer::startPeriodic(qint64 periodMs, std::function<void()> fire) {
  arm(periodMs, true, std::move(fire));
}

void ImTimer::arm(qint64 delayMs, bool periodic, std::function<void()> fire) {
  cancel();
  const quint64 arm = ++arms_;
  id_ = scheduler_->start(delayMs, periodic, [this, arm, periodic, fire = std::move(fire)] {
    // Both cancel() and a new arm() change the counter, so a callback from an older arming stops
    // here.
    if (arms_ != arm) return;
    // Cleared before the call: a callback that re-arms this timer sets a new id, which clearing
    // afterwards would wipe out.
    if (!periodic) id_ = 0;
    fire();
  });
}

void ImTimer::cancel() {
  ++arms_;
  if (id_ == 0) return;
  scheduler_->cancel(std::exchange(id_, 0));
}

} // namespace yorb::im
