#pragma once

// What a Task can wait for besides another Task: a timer, a network reply, a Qt signal and a
// QFuture. Each awaiter resumes its coroutine on the thread that awaits (the waiting happens
// through an object of that thread), and unhooks itself when it is dropped unfinished.

#include "core/async/Task.h"
#include "core/async/TimerSource.h"

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <memory>
#include <optional>
#include <tuple>

class QNetworkReply;

namespace yorb::core {

class DelayAwaiter {
public:
  using CancelSafe = void;
  explicit DelayAwaiter(int ms) : ms_(ms < 0 ? 0 : ms) {}
  DelayAwaiter(DelayAwaiter&&) noexcept = default;
  ~DelayAwaiter();

  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> handle);
  void await_resume() const noexcept {}

private:
  int ms_;
  std::unique_ptr<QTimer> timer_;
};

// Waits `ms` milliseconds on a single-shot timer; delay(0) yields to the event loop once.
inline DelayAwaiter delay(int ms) {
  return DelayAwaiter(ms);
}

class TimerSourceDelayAwaiter {
public:
  using CancelSafe = void;
  TimerSourceDelayAwaiter(int ms, TimerSource& timers) : ms_(ms < 0 ? 0 : ms), timers_(&timers) {}
  TimerSourceDelayAwaiter(TimerSourceDelayAwaiter&&) noexcept = default;

  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> handle);
  void await_resume() const noexcept {}

private:
  int ms_;
  TimerSource* timers_;
  // Dropping the awaiter drops the context, which cancels the timer.
  std::unique_ptr<QObject> context_;
};

// Waits `ms` milliseconds on `timers` (a test's clock, or TimerSource::system()).
inline TimerSourceDelayAwaiter delay(int ms, TimerSource& timers) {
  return TimerSourceDelayAwaiter(ms, timers);
}

class ReplyAwaiter {
public:
  using CancelSafe = void;
  explicit ReplyAwaiter(QNetworkReply* reply) : reply_(reply) {}
  ReplyAwaiter(ReplyAwaiter&&) noexcept = default;
  ~ReplyAwaiter();

  bool await_ready() const noexcept;
  void await_suspend(std::coroutine_handle<> handle);
  // The finished reply, or null when it was destroyed before it finished.
  QNetworkReply* await_resume() const noexcept { return reply_; }

private:
  void disconnectAll();
  QNetworkReply* reply_;
  QMetaObject::Connection finished_;
  QMetaObject::Connection destroyed_;
};

// Waits until the reply has finished (successfully or not).
inline ReplyAwaiter awaitReply(QNetworkReply* reply) {
  return ReplyAwaiter(reply);
}

namespace detail {

// The receiver of a signal wait, in the waiting thread: a signal from another thread arrives
// queued here. It points at its awaiter until the first delivery; calls queued behind that one (a
// second emission, the sender's destruction) find nothing. Once it has fired it is deleted later,
// because it may be delivering the event that fired it.
class SignalWaitContext : public QObject {
public:
  void* awaiter = nullptr;
};

template <class... A> struct SignalShape {
  static constexpr std::size_t count = sizeof...(A);
  // A signal declared private ends in an empty QPrivateSignal tag: that one is not kept.
  static constexpr bool dropsLast = [] {
    if constexpr (count == 0)
      return false;
    else
      return std::is_empty_v<std::decay_t<std::tuple_element_t<count - 1, std::tuple<A...>>>>;
  }();
  static constexpr std::size_t kept = count - (dropsLast ? 1 : 0);

  template <std::size_t... I>
  static auto keptTuple(std::index_sequence<I...>)
      -> std::tuple<std::decay_t<std::tuple_element_t<I, std::tuple<A...>>>...>;
  using Stored = decltype(keptTuple(std::make_index_sequence<kept>()));
};

template <std::size_t Kept, class Stored> struct SignalResult {
  using type = std::optional<Stored>;
};
template <class Stored> struct SignalResult<0, Stored> { using type = bool; };
template <class Stored> struct SignalResult<1, Stored> {
  using type = std::optional<std::tuple_element_t<0, Stored>>;
};

} // namespace detail

template <class Sender, class... A> class SignalAwaiter {
  using Shape = detail::SignalShape<A...>;
  using Stored = typename Shape::Stored;

public:
  using CancelSafe = void;
  using Signal = void (Sender::*)(A...);
  // 0 arguments: true when emitted; 1: the argument; more: the arguments as a tuple. Absent (false)
  // when the sender was destroyed first.
  using Result = typename detail::SignalResult<Shape::kept, Stored>::type;

  SignalAwaiter(const Sender* sender, Signal signal) : sender_(sender), signal_(signal) {}
  // Only before it waits.
  SignalAwaiter(SignalAwaiter&&) noexcept = default;

  bool await_ready() const noexcept { return !sender_; }
  void await_suspend(std::coroutine_handle<> handle) {
    context_ = std::make_unique<detail::SignalWaitContext>();
    detail::SignalWaitContext* context = context_.get();
    context->awaiter = this;
    emitted_ = QObject::connect(sender_, signal_, context, [context, handle](const A&... args) {
      auto* self = static_cast<SignalAwaiter*>(std::exchange(context->awaiter, nullptr));
      if (!self) return;
      self->storeArgs(std::forward_as_tuple(args...), std::make_index_sequence<Shape::kept>());
      self->fired(handle);
    });
    destroyed_ = QObject::connect(sender_, &QObject::destroyed, context, [context, handle] {
      auto* self = static_cast<SignalAwaiter*>(std::exchange(context->awaiter, nullptr));
      if (self) self->fired(handle);
    });
  }
  Result await_resume() {
    if constexpr (Shape::kept == 0)
      return args_.has_value();
    else if constexpr (Shape::kept == 1)
      return args_ ? Result(std::move(std::get<0>(*args_))) : Result();
    else
      return std::move(args_);
  }

private:
  void fired(std::coroutine_handle<> handle) {
    // Later emissions must not reach this awaiter, which is gone once the coroutine moves on.
    QObject::disconnect(emitted_);
    QObject::disconnect(destroyed_);
    context_.release()->deleteLater();
    handle.resume();
  }

  template <class Tuple, std::size_t... I> void storeArgs(Tuple&& all, std::index_sequence<I...>) {
    args_.emplace(std::get<I>(all)...);
  }

  const Sender* sender_;
  Signal signal_;
  std::optional<Stored> args_;
  QMetaObject::Connection emitted_;
  QMetaObject::Connection destroyed_;
  // Dropped unfinished, deleting it drops its connections and the calls queued to it.
  std::unique_ptr<detail::SignalWaitContext> context_;
};

// Waits for the next emission of `signal` by `sender`.
template <class Sender, class Class, class... A>
requires std::is_base_of_v<Class, Sender> SignalAwaiter<Class, A...>
awaitSignal(const Sender* sender, void (Class::*signal)(A...)) {
  return SignalAwaiter<Class, A...>(sender, signal);
}

template <class T> class FutureAwaiter {
public:
  using CancelSafe = void;
  // For QFuture<void>: true when it finished without cancellation or exception. Otherwise its
  // result, absent when it was cancelled, gave none or threw.
  using Result = std::conditional_t<std::is_void_v<T>, bool, std::optional<T>>;

  explicit FutureAwaiter(QFuture<T> future) : future_(std::move(future)) {}
  FutureAwaiter(FutureAwaiter&&) noexcept = default;

  bool await_ready() const { return future_.isFinished(); }
  void await_suspend(std::coroutine_handle<> handle) {
    watcher_ = std::make_unique<QFutureWatcher<T>>();
    QObject::connect(watcher_.get(), &QFutureWatcherBase::finished, watcher_.get(), [this, handle] {
      watcher_.release()->deleteLater();
      handle.resume();
    });
    watcher_->setFuture(future_);
  }
  Result await_resume() {
    try {
      if constexpr (std::is_void_v<T>) {
        if (future_.isCanceled()) return false;
        future_.waitForFinished(); // rethrows an exception of the computation
        return true;
      } else {
        if (future_.isCanceled() || future_.resultCount() == 0) return std::nullopt;
        return Result(future_.result());
      }
    } catch (...) {
      return Result();
    }
  }

private:
  QFuture<T> future_;
  std::unique_ptr<QFutureWatcher<T>> watcher_;
};

template <class T> FutureAwaiter<T> awaitFuture(QFuture<T> future) {
  return FutureAwaiter<T>(std::move(future));
}

} // namespace yorb::core
