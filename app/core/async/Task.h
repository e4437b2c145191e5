#pragma once

// Task<T>: the coroutine type of the application.
//
// - Starts at once and runs until its first wait; the coroutine frame is the only allocation.
// - Everything runs on the thread that started it (the UI thread): an awaited event resumes the
//   coroutine where it happened, without a hop and without polling.
// - A Task is a shared handle: copies refer to the same run, any number of coroutines may await
//   it, and a run whose handles are all gone goes on and frees itself when it ends.
// - A task always ends: with its value, or, when its body threw or was cancelled, without one;
//   awaiting it then gives T{} (use std::optional or a result type as T where that matters).
//   An exception escaping the body is logged, never rethrown.
// - Every awaiter of a run gets its value: it is copied out of the run, and moved only into the
//   awaiter that holds the last handle of it (a move-only value goes to whoever takes it first).
// - A finished task wakes its waiters at once, in the order they came. Wakes nested deeper than
//   a few dozen levels (a long chain of tasks, a lock handed down a long queue) are held back
//   and run once the stack has unwound, so no chain overflows the stack.
// - `co_await bindTo(object)` binds the coroutine to a QObject: once the object's destruction has
//   begun the coroutine never runs again, whatever else was bound to it first. If it is waiting,
//   the wait is dropped at once and its locals are unwound (a catch (...) around a co_await would
//   see that unwinding: don't write one).
//
// Handles are not thread-safe; use a Task on the thread that created it.
// GCC 12 miscompiles a braced list inside a co_await expression ("array used as initializer"):
// build the list in a variable first.

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>

#include <coroutine>
#include <optional>
#include <type_traits>
#include <utility>

namespace yorb::core {

template <class T = void> class Task;

struct BindTo {
  QObject* object;
};

// Binds the awaiting coroutine to `object` (see above). A null object cancels it at once.
inline BindTo bindTo(QObject* object) {
  return BindTo{object};
}

namespace detail {

// Unwinds a cancelled coroutine; never escapes it.
struct TaskCancelled {};

// Awaiters that can be dropped while their coroutine waits: their destructor unhooks them from
// the event they wait for. Only such awaiters can be awaited inside a Task.
template <class A>
concept CancelSafeAwaiter = requires {
  typename std::remove_cvref_t<A>::CancelSafe;
};

struct CompletionList;

// Something waiting to be woken. It sits in at most one list at a time (the waiters of a task,
// the queue of a lock, the wakes held back on this thread) and leaves it when it is dropped.
struct CompletionNode {
  CompletionNode* prev = nullptr;
  CompletionNode* next = nullptr;
  CompletionList* list = nullptr;
  void (*fire)(CompletionNode*) = nullptr;

  bool isLinked() const noexcept { return list != nullptr; }
  void unlink() noexcept;
};

// A FIFO of nodes; taking one out anywhere is O(1).
struct CompletionList {
  CompletionNode* head = nullptr;
  CompletionNode* tail = nullptr;
  int size = 0;

  bool isEmpty() const noexcept { return head == nullptr; }
  void push(CompletionNode* node) noexcept {
    node->list = this;
    node->prev = tail;
    node->next = nullptr;
    (tail ? tail->next : head) = node;
    tail = node;
    ++size;
  }
  void remove(CompletionNode* node) noexcept {
    (node->prev ? node->prev->next : head) = node->next;
    (node->next ? node->next->prev : tail) = node->prev;
    node->prev = node->next = nullptr;
    node->list = nullptr;
    --size;
  }
  CompletionNode* pop() noexcept {
    CompletionNode* node = head;
    if (node) remove(node);
    return node;
  }
};

inline void CompletionNode::unlink() noexcept {
  if (list) list->remove(this);
}

class PromiseBase;

// Wakes nest (a task's end resumes a waiter, whose end resumes the next...) up to this depth;
// deeper ones are held back. Low enough for a small stack, high enough that ordinary chains keep
// running at once and in order.
inline constexpr int kMaxWakeDepth = 32;

struct ThreadWakes {
  int depth = 0;
  CompletionList held;
  bool heldRunPosted = false;
  // Frames freed while another frame is being freed: a chain of tasks holding each other goes
  // one by one instead of recursively.
  bool destroying = false;
  PromiseBase* dead = nullptr;
};

extern constinit thread_local ThreadWakes threadWakes;

void holdWake(ThreadWakes& wakes, CompletionNode* node) noexcept;
void fireHeld(ThreadWakes& wakes) noexcept;

// Fires the node now, or, when the wakes already nested on this thread are too deep, as soon as
// they have unwound (see the header comment).
inline void wake(CompletionNode* node) noexcept {
  ThreadWakes& wakes = threadWakes;
  if (wakes.depth >= kMaxWakeDepth) {
    holdWake(wakes, node);
    return;
  }
  ++wakes.depth;
  node->fire(node);
  if (--wakes.depth == 0 && !wakes.held.isEmpty()) fireHeld(wakes);
}

struct SuspendPoint {
  virtual void dropInner() noexcept = 0;

protected:
  ~SuspendPoint() = default;
};

template <class A> class Guarded final : public SuspendPoint {
public:
  template <class U>
  Guarded(PromiseBase* promise, U&& inner) : promise_(promise), inner_(std::forward<U>(inner)) {}

  bool await_ready();
  template <class H> auto await_suspend(H handle);
  decltype(auto) await_resume();
  void dropInner() noexcept override { inner_.reset(); }

private:
  PromiseBase* promise_;
  std::optional<A> inner_;
};

struct BindAwaiter {
  PromiseBase* promise;
  QObject* object;
  bool await_ready() const noexcept { return true; }
  void await_suspend(std::coroutine_handle<>) const noexcept {}
  void await_resume() const;
};

template <class A>
concept MemberCoAwait = requires(A&& a) {
  std::forward<A>(a).operator co_await();
};

class PromiseBase {
public:
  PromiseBase() = default;
  PromiseBase(const PromiseBase&) = delete;
  PromiseBase& operator=(const PromiseBase&) = delete;
  ~PromiseBase() {
    if (bound_) QObject::disconnect(contextConnection_);
  }

  std::suspend_never initial_suspend() const noexcept { return {}; }
  void unhandled_exception() noexcept;

  template <class A> auto await_transform(A&& awaitable) {
    if constexpr (std::is_same_v<std::remove_cvref_t<A>, BindTo>) {
      return BindAwaiter{this, awaitable.object};
    } else if constexpr (MemberCoAwait<A>) {
      using Inner = decltype(std::forward<A>(awaitable).operator co_await());
      return Guarded<Inner>(this, std::forward<A>(awaitable).operator co_await());
    } else {
      static_assert(CancelSafeAwaiter<A>, "only cancel-safe awaiters can be awaited in a Task");
      return Guarded<std::remove_cvref_t<A>>(this, std::forward<A>(awaitable));
    }
  }

  bool isFinished() const noexcept { return finished_; }
  bool wasCancelled() const noexcept { return cancelled_; }
  bool hasFailed() const noexcept { return failed_; }
  // What the exception that ended the body said; empty when it said nothing or none did.
  const QString& failureText() const noexcept { return failureText_; }

  void retain() noexcept { ++refs_; }
  // Drops one reference; the frame goes away with the last one.
  void release() noexcept {
    if (--refs_ == 0) destroyFrame();
  }
  // True when exactly one handle refers to the run and the run itself holds none.
  bool hasSoleHandle() const noexcept { return refs_ - int(runHoldsRef_) == 1; }

  void addWaiter(CompletionNode* node) noexcept { waiters_.push(node); }
  // Runs at the final suspension: wakes the waiters, then drops the run's own reference.
  void finish() noexcept;

protected:
  void setSelf(std::coroutine_handle<> self) noexcept { self_ = self; }

private:
  template <class A> friend class Guarded;
  friend struct BindAwaiter;

  void bind(QObject* object);
  void onContextDestroyed() noexcept;
  // The bound object has begun its destruction (its destroyed() may not have reached us yet).
  bool contextDying() const noexcept { return bound_ && context_.isNull(); }
  // Throws TaskCancelled when cancelled, also when woken by something else that died with the
  // bound object (a child bound to it first): the object is going, so this coroutine stops too.
  void stopIfCancelled();
  void destroyFrame() noexcept {
    ThreadWakes& wakes = threadWakes;
    if (wakes.destroying) {
      nextDead_ = wakes.dead;
      wakes.dead = this;
      return;
    }
    wakes.destroying = true;
    self_.destroy();
    if (wakes.dead) destroyDeferred(wakes);
    wakes.destroying = false;
  }
  static void destroyDeferred(ThreadWakes& wakes) noexcept;

  std::coroutine_handle<> self_;
  CompletionList waiters_;
  SuspendPoint* suspendedAt_ = nullptr;
  QMetaObject::Connection contextConnection_;
  QPointer<QObject> context_;
  PromiseBase* nextDead_ = nullptr; // in this thread's list of frames waiting to be destroyed
  int refs_ = 1;                    // the run itself holds one until it ends
  bool runHoldsRef_ = true;
  bool bound_ = false;
  bool finished_ = false;
  bool cancelRequested_ = false;
  bool cancelled_ = false;
  bool failed_ = false;
  QString failureText_;
};

template <class T> class Promise;

template <class Derived> class PromiseCommon : public PromiseBase {
public:
  struct Final {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<Derived> handle) const noexcept {
      handle.promise().finish();
    }
    void await_resume() const noexcept {}
  };
  Final final_suspend() const noexcept { return {}; }

protected:
  friend Derived;
  PromiseCommon() = default;
};

template <class T> class Promise final : public PromiseCommon<Promise<T>> {
public:
  Task<T> get_return_object() noexcept;
  template <class U = T> void return_value(U&& value) { value_.emplace(std::forward<U>(value)); }
  std::optional<T>& value() noexcept { return value_; }

private:
  friend class PromiseCommon<Promise<T>>;
  std::optional<T> value_;
};

template <> class Promise<void> final : public PromiseCommon<Promise<void>> {
public:
  Task<void> get_return_object() noexcept;
  void return_void() const noexcept {}
};

template <class T, bool Move> class TaskAwaiter : public CompletionNode {
public:
  using CancelSafe = void;
  explicit TaskAwaiter(Task<T> task) : task_(std::move(task)) {}
  TaskAwaiter(TaskAwaiter&& other) noexcept : task_(std::move(other.task_)) {}
  ~TaskAwaiter() { unlink(); }

  bool await_ready() const noexcept { return !task_.isValid() || task_.isFinished(); }
  void await_suspend(std::coroutine_handle<> waiter) noexcept {
    waiter_ = waiter;
    fire = &TaskAwaiter::onFinished;
    task_.promise().addWaiter(this);
  }
  T await_resume() {
    if constexpr (!std::is_void_v<T>) {
      if (!task_.isValid() || !task_.promise().value()) return T{};
      std::optional<T>& value = task_.promise().value();
      if constexpr (!std::is_copy_constructible_v<T>) {
        return std::move(*value);
      } else if constexpr (Move) {
        // Other handles (a shared run, a then()) still read the value: only the last one moves.
        if (task_.promise().hasSoleHandle()) return std::move(*value);
      }
      return *value;
    }
  }

private:
  static void onFinished(CompletionNode* node) {
    static_cast<TaskAwaiter*>(node)->waiter_.resume();
  }

  Task<T> task_;
  std::coroutine_handle<> waiter_;
};

} // namespace detail

template <class T> class Task {
public:
  using promise_type = detail::Promise<T>;
  using value_type = T;

  Task() noexcept = default;
  Task(const Task& other) noexcept : handle_(other.handle_) {
    if (handle_) handle_.promise().retain();
  }
  Task(Task&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  Task& operator=(Task other) noexcept {
    std::swap(handle_, other.handle_);
    return *this;
  }
  ~Task() {
    if (handle_) handle_.promise().release();
  }

  bool isValid() const noexcept { return bool(handle_); }
  bool isFinished() const noexcept { return handle_ && handle_.promise().isFinished(); }
  // Ended because its bound object was destroyed.
  bool isCancelled() const noexcept { return handle_ && handle_.promise().wasCancelled(); }
  // Ended by an exception that escaped its body.
  bool hasFailed() const noexcept { return handle_ && handle_.promise().hasFailed(); }

  // The value once the task has ended with one.
  template <class U = T>
  requires(!std::is_void_v<U>) const std::optional<U>& result() const noexcept {
    static const std::optional<U> none;
    return handle_ ? handle_.promise().value() : none;
  }

  detail::TaskAwaiter<T, false> operator co_await() const& noexcept
      requires(std::is_void_v<T> || std::is_copy_constructible_v<T>) {
    return detail::TaskAwaiter<T, false>(*this);
  }
  detail::TaskAwaiter<T, true> operator co_await() && noexcept {
    return detail::TaskAwaiter<T, true>(std::move(*this));
  }

  // Calls fn with the value (nothing for Task<void>) once the task has ended, unless `context`
  // is destroyed first. A null context means none.
  template <class F> void then(QObject* context, F fn) const;

  promise_type& promise() const noexcept { return handle_.promise(); }

private:
  friend class detail::Promise<T>;
  explicit Task(std::coroutine_handle<promise_type> handle) noexcept : handle_(handle) {
    handle_.promise().retain();
  }

  std::coroutine_handle<promise_type> handle_;
};

namespace detail {

template <class T> Task<T> Promise<T>::get_return_object() noexcept {
  auto handle = std::coroutine_handle<Promise<T>>::from_promise(*this);
  this->setSelf(handle);
  return Task<T>(handle);
}

inline Task<void> Promise<void>::get_return_object() noexcept {
  auto handle = std::coroutine_handle<Promise<void>>::from_promise(*this);
  this->setSelf(handle);
  return Task<void>(handle);
}

template <class A> bool Guarded<A>::await_ready() {
  return promise_->cancelRequested_ || inner_->await_ready();
}

template <class A> template <class H> auto Guarded<A>::await_suspend(H handle) {
  promise_->suspendedAt_ = this;
  try {
    return inner_->await_suspend(handle);
  } catch (...) {
    promise_->suspendedAt_ = nullptr; // not suspended after all
    throw;
  }
}

template <class A> decltype(auto) Guarded<A>::await_resume() {
  promise_->suspendedAt_ = nullptr;
  if (promise_->cancelRequested_ || promise_->bound_) [[unlikely]]
    promise_->stopIfCancelled();
  return inner_->await_resume();
}

template <class T, class F> Task<void> runThen(QObject* context, Task<T> task, F fn) {
  if (context) co_await bindTo(context);
  if constexpr (std::is_void_v<T>) {
    co_await task;
    fn();
  } else {
    fn(co_await std::move(task));
  }
}

} // namespace detail

template <class T> template <class F> void Task<T>::then(QObject* context, F fn) const {
  detail::runThen(context, *this, std::move(fn));
}

} // namespace yorb::core
