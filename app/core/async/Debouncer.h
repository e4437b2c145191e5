#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

namespace yorb::core {

// Runs an action once calls to schedule() have paused for the delay (a single-shot timer that each
// call restarts). Dies with its parent, and its pending action with it.
class Debouncer : public QObject {
  Q_OBJECT
public:
  Debouncer(int delayMs, std::function<void()> action, QObject* parent = nullptr);

  void schedule();
  void cancel();
  // Runs a pending action now.
  void flush();
  bool isPending() const { return timer_.isActive(); }
  void setDelay(int delayMs) { timer_.setInterval(delayMs); }

private:
  QTimer timer_;
  std::function<void()> action_;
};

} // namespace yorb::core
