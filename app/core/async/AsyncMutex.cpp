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
  if (state_ == State::queued) mutex_->dequeue(this);
}

bool AsyncMutex::LockAwaiter::await_ready() noexcept {
  if (mutex_->locked_) return false;
  mutex_->locked_ = true;
  state_ = State::granted;
  return true;
}

void AsyncMutex::LockAwaiter::await_suspend(std::coroutine_handle<> handle) noexcept {
  handle_ = handle;
  state_ = State::queued;
  next_ = nullptr;
  if (mutex_->tail_)
    mutex_->tail_->next_ = this;
  else
    mutex_->head_ = this;
  mutex_->tail_ = this;
}

AsyncMutex::Guard AsyncMutex::LockAwaiter::await_resume() noexcept {
  return state_ == State::granted ? Guard(mutex_) : Guard();
}

AsyncMutex::~AsyncMutex() {
  if (holder_) holder_->mutex_ = nullptr;
  while (LockAwaiter* waiter = head_) {
    head_ = waiter->next_;
    waiter->state_ = LockAwaiter::State::orphaned;
    waiter->handle_.resume();
  }
}

int AsyncMutex::waiting() const noexcept {
  int n = 0;
  for (LockAwaiter* w = head_; w; w = w->next_)
    ++n;
  return n;
}

void AsyncMutex::release() noexcept {
  LockAwaiter* next = head_;
  if (!next) {
    locked_ = false;
    return;
  }
  // Ownership passes straight to the first waiter; the lock never looks free in between.
  head_ = next->next_;
  if (!head_) tail_ = nullptr;
  next->state_ = LockAwaiter::State::granted;
  next->handle_.resume();
}

void AsyncMutex::dequeue(LockAwaiter* waiter) noexcept {
  LockAwaiter* prev = nullptr;
  for (LockAwaiter* w = head_; w; prev = w, w = w->next_) {
    if (w != waiter) continue;
    (prev ? prev->next_ : head_) = w->next_;
    if (tail_ == w) tail_ = prev;
    return;
  }
}

} // namespace yorb::core
