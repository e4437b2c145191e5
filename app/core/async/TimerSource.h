#pragma once

#include <QObject>

#include <functional>

namespace yorb::core {

// Where single-shot timers come from. Production code takes the system source; tests hand in a
// source they advance by hand, so timed behaviour is checked without waiting for it.
class TimerSource {
public:
  virtual ~TimerSource() = default;

  // Runs `fn` once after `ms` milliseconds on this thread, unless `context` is destroyed first.
  // 0 means the next turn of the event loop.
  virtual void singleShot(int ms, QObject* context, std::function<void()> fn) = 0;

  // QTimer-based; lives for the process.
  static TimerSource& system();
};

} // namespace yorb::core
