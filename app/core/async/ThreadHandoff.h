#pragma once

// A value that one thread hands over once to a coroutine waiting for it on another. The waiting
// thread is woken by one event posted to an object of its own and nothing else: a QFuture with a
// QFutureWatcher takes a watcher, a started and a finished call-out and a deferred delete for the
// same, each through the waiting thread's event loop.
//
// makeHandoff() gives the two ends. The sender may be used on any thread; dropped without a
// send, it hands over none, so a wait always ends. The awaiter is awaited on the thread that made
// it and gives the value, or none.

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <coroutine>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace yorb::core {

namespace detail {

// Lives on the waiting thread while the coroutine waits; the hand-off's event resumes it.
class HandoffReceiver final : public QObject {
public:
  explicit HandoffReceiver(std::coroutine_handle<> waiter) : waiter_(waiter) {}
  static QEvent::Type eventType();
  bool event(QEvent* e) override;

private:
  std::coroutine_handle<> waiter_;
};

// Unhooks a waiter's receiver from its state (whose `receiver` the sending side reads under
// `mutex`), then deletes it; its posted event, if the sender got that far, goes with it.
// `state` may be empty (a waiter moved from) when there is no receiver.
template <class StatePointer>
void detachReceiver(const StatePointer& state, std::unique_ptr<HandoffReceiver>& receiver) {
  if (!receiver) return;
  {
    std::lock_guard lock(state->mutex);
    state->receiver = nullptr;
  }
  receiver.reset();
}

template <class V> struct HandoffState {
  std::mutex mutex;
  HandoffReceiver* receiver = nullptr; // set while a coroutine waits
  bool done = false;
  std::optional<V> value;

  void finish(std::optional<V> given) {
    std::lock_guard lock(mutex);
    value = std::move(given);
    done = true;
    // Under the lock: the waiting side deletes its receiver only after taking it out here.
    if (receiver) QCoreApplication::postEvent(receiver, new QEvent(HandoffReceiver::eventType()));
  }
};

} // namespace detail

template <class V> class HandoffSender {
public:
  explicit HandoffSender(std::shared_ptr<detail::HandoffState<V>> state)
      : state_(std::move(state)) {}
  HandoffSender(HandoffSender&&) noexcept = default;
  HandoffSender& operator=(HandoffSender&&) = delete;
  ~HandoffSender() {
    if (state_) state_->finish(std::nullopt);
  }

  // Once; later calls do nothing.
  void send(V value) {
    if (auto state = std::exchange(state_, nullptr)) state->finish(std::move(value));
  }

private:
  std::shared_ptr<detail::HandoffState<V>> state_;
};

template <class V> class HandoffAwaiter {
public:
  using CancelSafe = void;
  explicit HandoffAwaiter(std::shared_ptr<detail::HandoffState<V>> state)
      : state_(std::move(state)) {}
  HandoffAwaiter(HandoffAwaiter&&) noexcept = default;
  ~HandoffAwaiter() { detach(); }

  bool await_ready() {
    std::lock_guard lock(state_->mutex);
    return state_->done;
  }
  bool await_suspend(std::coroutine_handle<> waiter) {
    auto receiver = std::make_unique<detail::HandoffReceiver>(waiter);
    std::lock_guard lock(state_->mutex);
    if (state_->done) return false; // sent meanwhile: go on at once
    state_->receiver = receiver.get();
    receiver_ = std::move(receiver);
    return true;
  }
  std::optional<V> await_resume() {
    detach();
    std::lock_guard lock(state_->mutex);
    return std::move(state_->value);
  }

private:
  void detach() { detail::detachReceiver(state_, receiver_); }

  std::shared_ptr<detail::HandoffState<V>> state_;
  std::unique_ptr<detail::HandoffReceiver> receiver_;
};

template <class V> std::pair<HandoffSender<V>, HandoffAwaiter<V>> makeHandoff() {
  auto state = std::make_shared<detail::HandoffState<V>>();
  return {HandoffSender<V>(state), HandoffAwaiter<V>(std::move(state))};
}

} // namespace yorb::core
