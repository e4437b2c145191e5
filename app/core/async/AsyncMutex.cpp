#include "core/async/AsyncMutex.h"

#include <utility>

namespace yorb::core {

AsyncMutex::Guard::Guard(AsyncMutex* mutex) noexcept : mutex_(mutex) {
  mutex_->holder_ = this;
}

AsyncMutex::Guard::Guard(Guard&& other) noexcept : mutex_(std::exchange(other.mutex_, nullptr)) {
  if (mutex_) mutex_->holder_ = this;
}

AsyncMutex::Guard& AsyncMutex::Guard::operator=(Guard&& other) noexcept {
  if (this != &other) {
    unlock();
    mutex_ = std::exchange(other.mutex_, nullptr);
    if (mutex_) mutex_->holder_ = this;
  }
  return *this;
}

void AsyncMutex::Guard::unlock() noexcept {
  if (AsyncMutex* mutex = std::exchange(mutex_, nullptr)) {
    mutex->holder_ = nullptr;
    mutex->release();
  }
}

AsyncMutex::LockAwaiter::~LockAwaiter() {
  const bool handed = state_ == State::handed;
  unlink();
  // Dropped after the lock was handed over but before it could take it: pass it on.
  if (handed) {
    mutex_->handed_ = nullptr;
    mutex_->release();
  }
}

bool AsyncMutex::LockAwaiter::await_ready() noexcept {
  if (mutex_->locked_) return false;
  mutex_->locked_ = true;
  state_ = State::granted;
  return true;
}

void AsyncMutex::LockAwaiter::await_suspend(std::coroutine_handle<> handle) noexcept {
  handle_ = handle;
  fire = &LockAwaiter::onWoken;
  state_ = State::queued;
  mutex_->waiters_.push(this);
}

void AsyncMutex::LockAwaiter::onWoken(detail::CompletionNode* node) {
  static_cast<LockAwaiter*>(node)->handle_.resume();
}

AsyncMutex::Guard AsyncMutex::LockAwaiter::await_resume() noexcept {
  if (state_ == State::handed) {
    mutex_->handed_ = nullptr;
    state_ = State::granted;
  }
  return state_ == State::granted ? Guard(mutex_) : Guard();
}

AsyncMutex::~AsyncMutex() {
  if (holder_) holder_->mutex_ = nullptr;
  // Its wake is held back; it resumes later with nothing.
  if (handed_) handed_->state_ = LockAwaiter::State::orphaned;
  while (detail::CompletionNode* node = waiters_.pop()) {
    auto* waiter = static_cast<LockAwaiter*>(node);
    waiter->state_ = LockAwaiter::State::orphaned;
    detail::wake(waiter);
  }
}

void AsyncMutex::release() noexcept {
  auto* next = static_cast<LockAwaiter*>(waiters_.pop());
  if (!next) {
    locked_ = false;
    return;
  }
  // Ownership passes straight to the first waiter; the lock never looks free in between. The
  // waiter may destroy this mutex when it runs: nothing here touches it afterwards.
  next->state_ = LockAwaiter::State::handed;
  handed_ = next;
  detail::wake(next);
}

} // namespace yorb::core
