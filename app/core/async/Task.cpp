#include "core/async/Task.h"

#include "core/log/Log.h"

#include <QThread>

#include <exception>

namespace yorb::core::detail {

void PromiseBase::unhandled_exception() noexcept {
  try {
    throw;
  } catch (const TaskCancelled&) {
    cancelled_ = true;
  } catch (const std::exception& e) {
    failed_ = true;
    writeLog(QStringLiteral("⚠️ Unhandled exception in task: ") + QString::fromUtf8(e.what()));
  } catch (...) {
    failed_ = true;
    writeLog(QStringLiteral("⚠️ Unhandled exception in task"));
  }
}

void PromiseBase::bind(QObject* object) {
  Q_ASSERT(object->thread() == QThread::currentThread());
  QObject::disconnect(contextConnection_);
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

void PromiseBase::addWaiter(CompletionNode* node) noexcept {
  node->next = nullptr;
  if (tail_)
    tail_->next = node;
  else
    head_ = node;
  tail_ = node;
}

void PromiseBase::removeWaiter(CompletionNode* node) noexcept {
  CompletionNode* prev = nullptr;
  for (CompletionNode* n = head_; n; prev = n, n = n->next) {
    if (n != node) continue;
    (prev ? prev->next : head_) = n->next;
    if (tail_ == n) tail_ = prev;
    n->next = nullptr;
    return;
  }
}

void PromiseBase::finish() noexcept {
  finished_ = true;
  QObject::disconnect(contextConnection_);
  // Waiters are woken in the order they came; one may drop another while it runs.
  while (CompletionNode* node = head_) {
    head_ = node->next;
    if (!head_) tail_ = nullptr;
    node->next = nullptr;
    node->fire(node);
  }
  release();
}

void BindAwaiter::await_resume() const {
  if (!object) promise->cancelRequested_ = true;
  if (promise->cancelRequested_) throw TaskCancelled{};
  promise->bind(object);
}

} // namespace yorb::core::detail
