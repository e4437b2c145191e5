#pragma once

// AccountSwitchController: the account switcher ("/settings/accounts"). It lists the accounts
// that signed in on this profile and switches to one, adds one (signing the current one out
// locally, its tokens kept) or removes one, one operation at a time.

#include "auth/SavedAccount.h"
#include "core/async/Task.h"

#include <QList>
#include <QObject>
#include <QProperty>
#include <QString>

#include <functional>

namespace yorb::core {
class ServiceRegistry;
}

namespace yorb::auth {

class AuthService;

class AccountSwitchController : public QObject {
  Q_OBJECT
public:
  // Asks the user to confirm a removal: title, message and the confirm button's text; true when
  // confirmed. The page installs the dialog; without one nothing is removed.
  using ConfirmRemoval =
      std::function<core::Task<bool>(QString title, QString message, QString confirmText)>;

  // The process-wide registry.
  explicit AccountSwitchController(QObject* parent = nullptr);
  // Loads the list at once.
  explicit AccountSwitchController(core::ServiceRegistry& registry, QObject* parent = nullptr);

  QList<SavedAccount> accounts() const { return accounts_.value(); }
  bool loaded() const { return loaded_.value(); }
  bool busy() const { return busy_.value(); }
  QBindable<QList<SavedAccount>> bindableAccounts() { return &accounts_; }
  QBindable<bool> bindableLoaded() { return &loaded_; }
  QBindable<bool> bindableBusy() { return &busy_; }
  AuthService* auth() const { return auth_; }
  void setConfirmRemoval(ConfirmRemoval confirm) { confirmRemoval_ = std::move(confirm); }

  core::Task<void> reloadAccounts();
  core::Task<void> addAccount(bool suspend = true);
  core::Task<void> switchTo(SavedAccount account);
  core::Task<void> confirmRemove(SavedAccount account);
  core::Task<void> removeAccount(SavedAccount account);
  // The page's back button and back key: nothing while busy; the page closes while someone is
  // signed in, otherwise the login screen replaces everything.
  void back();

  bool isCurrent(const SavedAccount& account) const;
  static QString displayName(const SavedAccount& account);
  static QString detailLine(const SavedAccount& account);
  static bool isExpired(const SavedAccount& account);

private:
  core::Task<void> openLoginAndWait();

  AuthService* auth_;
  QProperty<QList<SavedAccount>> accounts_;
  QProperty<bool> loaded_{false};
  QProperty<bool> busy_{false};
  ConfirmRemoval confirmRemoval_;
};

} // namespace yorb::auth
