#pragma once

#include "core/async/Task.h"
#include "core/async/TaskCombinators.h"

namespace yorb::core {

// Concurrent callers share one run: while a run is going, run() gives that same task instead of
// starting another; the next call after it ended starts afresh.
template <class T> class SingleFlight {
public:
  template <class F> Task<T> run(F fn) {
    if (isRunning()) return current_;
    Task<T> task = invokeHeld(std::move(fn));
    current_ = task.isFinished() ? Task<T>() : task;
    return task;
  }

  bool isRunning() const noexcept { return current_.isValid() && !current_.isFinished(); }

private:
  Task<T> current_;
};

} // namespace yorb::core
