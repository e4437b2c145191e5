#pragma once

#include "core/async/AsyncMutex.h"
#include "core/async/Task.h"

#include <type_traits>

namespace yorb::core {

// A FIFO of jobs run one at a time. A job starts only when the one before it has ended, in any way:
// a failed or thrown job does not stop the lane. Jobs still queued when the lane is destroyed do
// not run and give their default value.
class SerialLane {
public:
  // `job` is a callable giving a Task; the returned task ends with the job's value.
  template <class F, class R = std::invoke_result_t<F&>> R run(F job) {
    return runQueued<F, R>(mutex_, std::move(job));
  }

  bool isBusy() const noexcept { return mutex_.isLocked(); }
  int queued() const noexcept { return mutex_.waiting(); }

private:
  template <class F, class R> static R runQueued(AsyncMutex& mutex, F job) {
    auto guard = co_await mutex.lock();
    if constexpr (std::is_void_v<typename R::value_type>) {
      if (guard) co_await job();
    } else {
      if (!guard) co_return typename R::value_type{};
      co_return co_await job();
    }
  }

  AsyncMutex mutex_;
};

} // namespace yorb::core
