/*
 * Serves the shared timer source from Qt's own single-shot timers.
 */
#include "core/async/TimerSource.h"

#include <QTimer>

namespace yorb::core {

namespace {

class SystemTimerSource final : public TimerSource {
public:
  void singleShot(int ms, QObject* context, std::function<void()> fn) override {
    // Negative delays become 0: -5 fires on the next event-loop turn.
    QTimer::singleShot(ms < 0 ? 0 : ms, Qt::PreciseTimer, context, std::move(fn));
  }
};

} // namespace

TimerSource& TimerSource::system() {
  static SystemTimerSource source;
  return source;
}

} // namespace yorb::core
