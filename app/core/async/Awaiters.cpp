#include "core/async/Awaiters.h"

#include <QNetworkReply>

namespace yorb::core {

DelayAwaiter::~DelayAwaiter() = default;

void DelayAwaiter::await_suspend(std::coroutine_handle<> handle) {
  timer_ = std::make_unique<QTimer>();
  timer_->setSingleShot(true);
  QObject::connect(timer_.get(), &QTimer::timeout, timer_.get(), [this, handle] {
    // The timer is delivering this call; it may only go once the call has returned.
    timer_.release()->deleteLater();
    handle.resume();
  });
  timer_->start(ms_);
}

void TimerSourceDelayAwaiter::await_suspend(std::coroutine_handle<> handle) {
  context_ = std::make_unique<QObject>();
  timers_->singleShot(ms_, context_.get(), [this, handle] {
    // The source may still be delivering this call through the context.
    context_.release()->deleteLater();
    handle.resume();
  });
}

ReplyAwaiter::~ReplyAwaiter() {
  disconnectAll();
}

bool ReplyAwaiter::await_ready() const noexcept {
  return !reply_ || reply_->isFinished();
}

void ReplyAwaiter::await_suspend(std::coroutine_handle<> handle) {
  finished_ = QObject::connect(reply_, &QNetworkReply::finished, [this, handle] {
    disconnectAll();
    handle.resume();
  });
  destroyed_ = QObject::connect(reply_, &QObject::destroyed, [this, handle] {
    disconnectAll();
    reply_ = nullptr;
    handle.resume();
  });
}

void ReplyAwaiter::disconnectAll() {
  QObject::disconnect(finished_);
  QObject::disconnect(destroyed_);
}

} // namespace yorb::core
