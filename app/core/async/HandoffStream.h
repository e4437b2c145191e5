#pragma once

// Parts of a value that one thread hands over one after another to a coroutine waiting for them
// on another, then an end. The waiting side works on the parts it has while the sending side makes
// the next ones, and what it builds from them is made and freed on its own thread. As with
// ThreadHandoff, the waiting thread is woken by one event posted to an object of its own, and
// only while it waits: parts that come while it is busy are taken at its next wait, at once.
//
// makeHandoffStream() gives the two ends. The sender may be used on any thread; dropped without
// an end, it ends the stream with none, so a wait always ends. The receiver is used on the thread
// that made it.

#include "core/async/ThreadHandoff.h"

#include <coroutine>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace yorb::core {

namespace detail {

template <class Part, class End> struct HandoffStreamState {
  std::mutex mutex;
  HandoffReceiver* receiver = nullptr; // set while a coroutine waits
  bool posted = false;                 // the waiting coroutine's wake event is on its way
  std::deque<Part> parts;
  bool ended = false;
  std::optional<End> end;

  // Under the lock.
  void wake() {
    if (receiver && !posted) {
      posted = true;
      QCoreApplication::postEvent(receiver, new QEvent(HandoffReceiver::eventType()));
    }
  }
};

} // namespace detail

template <class Part, class End> class HandoffStreamSender {
public:
  explicit HandoffStreamSender(std::shared_ptr<detail::HandoffStreamState<Part, End>> state)
      : state_(std::move(state)) {}
  HandoffStreamSender(HandoffStreamSender&&) noexcept = default;
  HandoffStreamSender& operator=(HandoffStreamSender&&) = delete;
  ~HandoffStreamSender() { close(std::nullopt); }

  // Nothing once ended.
  void send(Part part) {
    if (!state_) return;
    std::lock_guard lock(state_->mutex);
    state_->parts.push_back(std::move(part));
    state_->wake();
  }
  // Once; later calls (and parts) do nothing.
  void finish(End end) { close(std::move(end)); }

private:
  void close(std::optional<End> end) {
    auto state = std::exchange(state_, nullptr);
    if (!state) return;
    std::lock_guard lock(state->mutex);
    state->end = std::move(end);
    state->ended = true;
    state->wake();
  }

  std::shared_ptr<detail::HandoffStreamState<Part, End>> state_;
};

template <class Part, class End> class HandoffStreamReceiver {
public:
  // What one wait gives: every part sent since the last, and whether the stream has ended (then
  // `end` is the sender's end, or none when it was dropped without one).
  struct Taken {
    std::deque<Part> parts;
    bool ended = false;
    std::optional<End> end;
  };

  class Awaiter {
  public:
    using CancelSafe = void;
    explicit Awaiter(detail::HandoffStreamState<Part, End>* state) : state_(state) {}
    Awaiter(Awaiter&&) noexcept = default;
    ~Awaiter() { detach(); }

    bool await_ready() {
      std::lock_guard lock(state_->mutex);
      return state_->ended || !state_->parts.empty();
    }
    bool await_suspend(std::coroutine_handle<> waiter) {
      auto receiver = std::make_unique<detail::HandoffReceiver>(waiter);
      std::lock_guard lock(state_->mutex);
      if (state_->ended || !state_->parts.empty()) return false; // sent meanwhile: go on at once
      state_->receiver = receiver.get();
      state_->posted = false;
      receiver_ = std::move(receiver);
      return true;
    }
    Taken await_resume() {
      detach();
      std::lock_guard lock(state_->mutex);
      Taken taken;
      taken.parts.swap(state_->parts);
      taken.ended = state_->ended;
      if (taken.ended) taken.end = std::move(state_->end);
      return taken;
    }

  private:
    void detach() { detail::detachReceiver(state_, receiver_); }

    detail::HandoffStreamState<Part, End>* state_;
    std::unique_ptr<detail::HandoffReceiver> receiver_;
  };

  explicit HandoffStreamReceiver(std::shared_ptr<detail::HandoffStreamState<Part, End>> state)
      : state_(std::move(state)) {}

  // Waits until a part or the end has been sent; gives all there are. Awaited once more after
  // the end, it gives the end again with no parts.
  Awaiter next() { return Awaiter(state_.get()); }

private:
  std::shared_ptr<detail::HandoffStreamState<Part, End>> state_;
};

template <class Part, class End>
std::pair<HandoffStreamSender<Part, End>, HandoffStreamReceiver<Part, End>> makeHandoffStream() {
  auto state = std::make_shared<detail::HandoffStreamState<Part, End>>();
  return {HandoffStreamSender<Part, End>(state),
          HandoffStreamReceiver<Part, End>(std::move(state))};
}

} // namespace yorb::core
