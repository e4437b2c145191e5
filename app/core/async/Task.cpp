#include "core/async/Task.h"

#include "core/log/Log.h"

#include <QAbstractEventDispatcher>
#include <QThread>

#include <exception>

namespace yorb::core::detail {

constinit thread_local ThreadWakes threadWakes;

void fireHeld(ThreadWakes& wakes) noexcept {
  while (CompletionNode* node = wakes.held.pop()) {
    ++wakes.depth;
    node->fire(node);
    --wakes.depth;
  }
}

// Normally the outermost wake runs what was held back as soon as it returns. If it cannot (a
// waiter it woke runs a nested event loop), the event loop runs it.
void holdWake(ThreadWakes& wakes, CompletionNode* node) noexcept {
  wakes.held.push(node);
  if (wakes.heldRunPosted) return;
  QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
  if (!dispatcher) return;
  wakes.heldRunPosted = true;
  QMetaObject::invokeMethod(
      dispatcher,
      [] {
        ThreadWakes& here = threadWakes;
        here.heldRunPosted = false;
        const int depth = std::exchange(here.depth, 0);
        fireHeld(here);
        here.depth = depth;
      },
      Qt::QueuedConnection);
}

void PromiseBase::destroyDeferred(ThreadWakes& wakes) noexcept {
  while (PromiseBase* next = wakes.dead) {
    wakes.dead = next->nextDead_;
    next->self_.destroy();
  }
}

void PromiseBase::unhandled_exception() noexcept {
  try {
    throw;
  } catch (const TaskCancelled&) {
    cancelled_ = true;
  } catch (const std::exception& e) {
    failed_ = true;
    failureText_ = QString::fromUtf8(e.what());
    writeLog(QStringLiteral("⚠️ Unhandled exception in task: ") + failureText_);
  } catch (...) {
    failed_ = true;
    writeLog(QStringLiteral("⚠️ Unhandled exception in task"));
  }
}

void PromiseBase::bind(QObject* object) {
  Q_ASSERT(object->thread() == QThread::currentThread());
  QObject::disconnect(contextConnection_);
  bound_ = true;
  context_ = object;
  contextConnection_ =
      QObject::connect(object, &QObject::destroyed, [this] { onContextDestroyed(); });
}

void PromiseBase::onContextDestroyed() noexcept {
  contextConnection_ = {};
  if (finished_ || cancelRequested_) return;
  cancelRequested_ = true;
  // A running coroutine (it destroyed the object itself) stops at its next wait instead.
  if (SuspendPoint* point = std::exchange(suspendedAt_, nullptr)) {
    point->dropInner();
    self_.resume(); // unwinds at once: the guarded wait throws TaskCancelled
  }
}

void PromiseBase::finish() noexcept {
  finished_ = true;
  if (bound_) QObject::disconnect(contextConnection_);
  // Waiters are woken in the order they came; one may drop another while it runs.
  while (CompletionNode* node = waiters_.pop())
    wake(node);
  runHoldsRef_ = false;
  release();
}

void PromiseBase::stopIfCancelled() {
  if (contextDying()) cancelRequested_ = true;
  if (cancelRequested_) throw TaskCancelled{};
}

void BindAwaiter::await_resume() const {
  if (!object || promise->contextDying()) promise->cancelRequested_ = true;
  if (promise->cancelRequested_) throw TaskCancelled{};
  promise->bind(object);
  // An object whose destruction has begun cannot be bound any more.
  if (promise->contextDying()) {
    QObject::disconnect(promise->contextConnection_);
    promise->cancelRequested_ = true;
    throw TaskCancelled{};
  }
}

} // namespace yorb::core::detail
