/*
 * Counts down with a chain of one-second single shots, each arming the next. Start and cancel
 * raise the generation, which turns a shot already armed into a no-op.
 */
#include "auth/ResendCountdown.h"

#include "core/async/TimerSource.h"

namespace yorb::auth {

ResendCountdown::ResendCountdown(QObject* parent) : QObject(parent) {}

void ResendCountdown::start(int seconds) {
  ++generation_;
  secondsLeft_ = seconds;
  running_ = true;
  scheduleTick();
}

void ResendCountdown::cancel() {
  ++generation_;
  running_ = false;
  secondsLeft_ = 0;
}

void ResendCountdown::scheduleTick() {
  core::TimerSource& timers = timers_ ? *timers_ : core::TimerSource::system();
  const quint64 run = generation_;
  timers.singleShot(1000, this, [this, run] {
    if (run != generation_) return;
    // From 2, the first tick shows 1 and arms another; the second ends the run at 0.
    if (secondsLeft_.value() > 1) {
      secondsLeft_ = secondsLeft_.value() - 1;
      scheduleTick();
      return;
    }
    running_ = false;
    secondsLeft_ = 0;
  });
}

QString countdownLabel(int secondsLeft, const QString& sendLabel) {
  return secondsLeft >= 1 ? QString::number(secondsLeft) + QLatin1Char('s') : sendLabel;
}

} // namespace yorb::auth
