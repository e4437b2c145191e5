#pragma once

#include "core/async/Task.h"

namespace yorb::core {

// A lock for coroutines: `auto guard = co_await mutex.lock();` waits without blocking; waiters get
// the lock in the order they asked. Destroying the mutex wakes its waiters with a guard that holds
// nothing (test it: `if (!guard) co_return ...`) and detaches the current holder.
class AsyncMutex {
public:
  class Guard {
  public:
    Guard() = default;
    Guard(Guard&& other) noexcept;
    Guard& operator=(Guard&& other) noexcept;
    ~Guard() { unlock(); }
    explicit operator bool() const noexcept { return mutex_ != nullptr; }
    void unlock() noexcept;

  private:
    friend class AsyncMutex;
    explicit Guard(AsyncMutex* mutex) noexcept;
    AsyncMutex* mutex_ = nullptr;
  };

  class LockAwaiter : private detail::CompletionNode {
  public:
    using CancelSafe = void;
    explicit LockAwaiter(AsyncMutex* mutex) : mutex_(mutex) {}
    // Only before it waits.
    LockAwaiter(LockAwaiter&& other) noexcept : mutex_(other.mutex_), state_(other.state_) {
      other.state_ = State::moved;
    }
    ~LockAwaiter();

    bool await_ready() noexcept;
    void await_suspend(std::coroutine_handle<> handle) noexcept;
    Guard await_resume() noexcept;

  private:
    friend class AsyncMutex;
    // handed: the lock is already this waiter's, its wake may still be held back.
    enum class State { idle, queued, handed, granted, orphaned, moved };
    static void onWoken(detail::CompletionNode* node);

    AsyncMutex* mutex_;
    std::coroutine_handle<> handle_;
    State state_ = State::idle;
  };

  AsyncMutex() = default;
  AsyncMutex(const AsyncMutex&) = delete;
  AsyncMutex& operator=(const AsyncMutex&) = delete;
  ~AsyncMutex();

  LockAwaiter lock() noexcept { return LockAwaiter(this); }
  bool isLocked() const noexcept { return locked_; }
  int waiting() const noexcept { return waiters_.size; }

private:
  // Hands the lock to the first waiter, or frees it.
  void release() noexcept;

  bool locked_ = false;
  Guard* holder_ = nullptr;
  LockAwaiter* handed_ = nullptr;
  detail::CompletionList waiters_;
};

} // namespace yorb::core
