/*
 * Drives one stored action from a restartable timer, at its timeout or early through flush().
 */
#include "core/async/Debouncer.h"

namespace yorb::core {

Debouncer::Debouncer(int delayMs, std::function<void()> action, QObject* parent)
    : QObject(parent), action_(std::move(action)) {
  timer_.setSingleShot(true);
  timer_.setInterval(delayMs);
  connect(&timer_, &QTimer::timeout, this, [this] {
    if (action_) action_();
  });
}

void Debouncer::schedule() {
  timer_.start();
}

void Debouncer::cancel() {
  timer_.stop();
}

void Debouncer::flush() {
  if (!timer_.isActive()) return;
  // Stopped before the action runs, so a schedule() made inside the action stays pending.
  timer_.stop();
  if (action_) action_();
}

} // namespace yorb::core
