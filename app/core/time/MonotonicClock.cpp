#include "core/time/MonotonicClock.h"

#include <chrono>
#include <ctime>

namespace yorb::core {

qint64 monotonicMicros() {
#ifdef CLOCK_BOOTTIME
  // Unlike CLOCK_MONOTONIC, it counts the time asleep: a socket silent across a sleep is seen
  // as silent for that long.
  timespec now{};
  if (::clock_gettime(CLOCK_BOOTTIME, &now) == 0)
    return qint64(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
#endif
  using namespace std::chrono;
  return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

qint64 monotonicMs() {
  return monotonicMicros() / 1000;
}

} // namespace yorb::core
