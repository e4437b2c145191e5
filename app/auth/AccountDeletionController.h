#pragma once

// The state of the account deletion dialog: the word the user must type (the trimmed user name,
// else "DELETE"), the busy flag, and the press of the delete button, which checks the word, runs
// the deletion and, on success, leaves only the login screen.

#include "core/async/Task.h"

#include <QObject>
#include <QPointer>
#include <QProperty>
#include <QString>

#include <functional>

namespace yorb::auth {

class AuthService;

inline constexpr const char* kDeletionFallbackWord = "DELETE";

class AccountDeletionController : public QObject {
  Q_OBJECT
public:
  // The word is fixed when the dialog opens.
  explicit AccountDeletionController(AuthService* auth, QObject* parent = nullptr);

  // Opens "/login" with nothing below it; the root navigator's by default.
  void setResetToLogin(std::function<void()> reset) { resetToLogin_ = std::move(reset); }
  // Closes the dialog when it is still open; run first on success.
  void setCloseDialog(std::function<void()> close) { closeDialog_ = std::move(close); }

  QString confirmationWord() const { return word_; }
  bool isBusy() const { return busy_.value(); }
  QBindable<bool> bindableBusy() { return &busy_; }

  // True when the account was deleted; toasts say what happened.
  core::Task<bool> confirm(QString typed);

private:
  QPointer<AuthService> auth_;
  QString word_;
  QProperty<bool> busy_{false};
  std::function<void()> resetToLogin_;
  std::function<void()> closeDialog_;
};

} // namespace yorb::auth
