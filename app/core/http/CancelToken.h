#pragma once

#include <QObject>
#include <QString>

#include <memory>

namespace yorb::http {

class CancelTokenState : public QObject {
  Q_OBJECT
public:
  bool isCancelled() const noexcept { return cancelled_; }
  const QString& reason() const noexcept { return reason_; }
  void cancel(const QString& reason);

Q_SIGNALS:
  void cancelled();

private:
  bool cancelled_ = false;
  QString reason_;
};

// Cancels the requests it is given to, running or not yet sent. Copies share one state, so the
// copy a retried request carries cancels it as well. A default token never cancels.
class CancelToken {
public:
  CancelToken() = default;
  static CancelToken create() {
    CancelToken token;
    token.state_ = std::make_shared<CancelTokenState>();
    return token;
  }

  bool isValid() const noexcept { return bool(state_); }
  bool isCancelled() const noexcept { return state_ && state_->isCancelled(); }
  QString reason() const { return state_ ? state_->reason() : QString(); }
  // Later calls change nothing.
  void cancel(const QString& reason = QString()) {
    if (state_) state_->cancel(reason);
  }
  CancelTokenState* state() const noexcept { return state_.get(); }

private:
  std::shared_ptr<CancelTokenState> state_;
};

} // namespace yorb::http
