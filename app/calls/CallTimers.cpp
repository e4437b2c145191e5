#include "calls/CallTimers.h"

namespace yorb::calls {

void CallTimer::start(int ms, std::function<void()> fire) {
  guard_ = std::make_unique<QObject>();
  QObject* armed = guard_.get();
  timers_->singleShot(ms, armed, [this, armed, fire = std::move(fire)] {
    // The guard is the context of the running timer: let it go after this turn, not now.
    if (guard_.get() == armed) guard_.release()->deleteLater();
    fire();
  });
}

void CallStopwatch::start() {
  if (running_) return;
  running_ = true;
  startedAt_ = nowMs_();
}

void CallStopwatch::stop() {
  if (!running_) return;
  banked_ += nowMs_() - startedAt_;
  running_ = false;
}

void CallStopwatch::reset() {
  banked_ = 0;
  startedAt_ = nowMs_();
}

qint64 CallStopwatch::elapsedMs() const {
  return banked_ + (running_ ? nowMs_() - startedAt_ : 0);
}

} // namespace yorb::calls
