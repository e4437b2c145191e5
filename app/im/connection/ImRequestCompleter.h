#pragma once

// A one-shot completer of a request that waits for the reply with the same sequence number. The
// sender keeps a copy, awaits it (with a time-out of its own), and the reply (or a disconnect)
// completes it. The first completion wins; later ones are ignored.

#include "core/async/Outcome.h"
#include "core/async/Task.h"

#include <coroutine>
#include <memory>
#include <optional>
#include <vector>

namespace yorb::im {

template <class T> class ImRequestCompleter {
  struct Waiter;
  struct State {
    std::optional<core::Outcome<T>> result;
    std::vector<Waiter*> waiters;
  };

  struct Waiter {
    using CancelSafe = void;
    explicit Waiter(std::shared_ptr<State> state) : state_(std::move(state)) {}
    Waiter(Waiter&& other) noexcept : state_(std::move(other.state_)) {}
    ~Waiter() { unlink(); }

    bool await_ready() const noexcept { return state_->result.has_value(); }
    void await_suspend(std::coroutine_handle<> handle) {
      handle_ = handle;
      state_->waiters.push_back(this);
      linked_ = true;
    }
    core::Outcome<T> await_resume() const { return *state_->result; }

    void unlink() {
      if (!linked_) return;
      linked_ = false;
      auto& list = state_->waiters;
      for (auto it = list.begin(); it != list.end(); ++it)
        if (*it == this) {
          list.erase(it);
          return;
        }
    }

    std::shared_ptr<State> state_;
    std::coroutine_handle<> handle_;
    bool linked_ = false;
  };

public:
  ImRequestCompleter() : state_(std::make_shared<State>()) {}

  bool isCompleted() const { return state_->result.has_value(); }

  // Sets the result and wakes the waiters, in the order they came; nothing once completed.
  void complete(core::Outcome<T> outcome) {
    if (state_->result) return;
    state_->result = std::move(outcome);
    // A woken waiter may drop another one, so each is taken off the list before it runs.
    const std::shared_ptr<State> keep = state_;
    while (!keep->waiters.empty()) {
      Waiter* next = keep->waiters.front();
      keep->waiters.erase(keep->waiters.begin());
      next->linked_ = false;
      next->handle_.resume();
    }
  }
  void fail(QString message) { complete(core::Outcome<T>::failure(std::move(message))); }

  Waiter operator co_await() const { return Waiter(state_); }

  // The result once completed.
  const std::optional<core::Outcome<T>>& result() const { return state_->result; }

private:
  std::shared_ptr<State> state_;
};

} // namespace yorb::im
