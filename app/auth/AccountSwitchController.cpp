/*
 * Runs the account switcher as coroutines over the AuthService found in the registry, which may be
 * null. The session work goes to that service. This code orders the steps around it: the busy_
 * flag, the toasts, the route changes and the reload of the list. switchTo falls back to
 * addAccount when the account needs a new login, and addAccount ends in openLoginAndWait, which
 * reloads once the login route is gone. Success paths that replace the whole route stack may
 * destroy the controller, so they test a QPointer before touching a member again.
 */
#include "auth/AccountSwitchController.h"

#include "auth/AuthService.h"
#include "auth/SavedAccountStore.h"
#include "core/async/Awaiters.h"
#include "core/i18n/Translations.h"
#include "core/log/Log.h"
#include "core/registry/ServiceRegistry.h"
#include "core/routes/Router.h"
#include "core/text/TextTrim.h"
#include "core/toast/ToastSink.h"

#include <QPointer>

namespace yorb::auth {

using core::Task;

namespace {

constexpr const char* kHomeRoute = "/home";

} // namespace

AccountSwitchController::AccountSwitchController(QObject* parent)
    : AccountSwitchController(core::ServiceRegistry::instance(), parent) {}

AccountSwitchController::AccountSwitchController(core::ServiceRegistry& registry, QObject* parent)
    : QObject(parent), auth_(registry.find<AuthService>()) {
  reloadAccounts();
}

bool AccountSwitchController::isCurrent(const SavedAccount& account) const {
  return auth_ && auth_->isLoggedIn() && auth_->currentUserId() == account.userId;
}

// The nickname is returned as stored, untrimmed; trimming serves only to decide whether it is
// blank.
QString AccountSwitchController::displayName(const SavedAccount& account) {
  return text::isBlank(account.nickname) ? account.username : account.nickname;
}

// The first non-blank of e-mail, phone and username wins, trimmed. With an e-mail of two spaces
// and the phone "+15550100", the line is "+15550100"; with all three blank it is empty.
QString AccountSwitchController::detailLine(const SavedAccount& account) {
  for (const QString& candidate : {account.email, account.phoneE164, account.username})
    if (!text::isBlank(candidate)) return text::trimmed(candidate);
  return QString();
}

// No time is compared here: an account counts as expired when no refresh token is stored for it.
bool AccountSwitchController::isExpired(const SavedAccount& account) {
  return text::isBlank(account.refreshToken);
}

Task<void> AccountSwitchController::reloadAccounts() {
  co_await core::bindTo(this);
  QList<SavedAccount> list;
  // Without a service or a store the list becomes empty, and loaded_ still turns true, so a page
  // waiting on it does not wait forever.
  if (auth_ && auth_->savedAccounts()) list = co_await auth_->savedAccounts()->loadSerialized();
  accounts_ = list;
  loaded_ = true;
}

Task<void> AccountSwitchController::openLoginAndWait() {
  co_await core::bindTo(this);
  QPointer<core::Router> router = core::Router::root();
  if (!router) co_return;
  const QString error = router->toNamed(QString::fromLatin1(kLoginRoute));
  // toNamed answers with an error text, empty on success. The login route must also be on top now,
  // as its id is read next.
  if (!error.isEmpty() || !router->current()) {
    core::writeLog(QStringLiteral("Add account error: ") + error);
    co_return;
  }
  // The id names this one instance of the route, so the removal of other routes in the loop below
  // does not end the wait.
  const QString loginId = router->current()->id;
  for (;;) {
    const auto removed = co_await core::awaitSignal(router.data(), &core::Router::routeRemoved);
    if (!removed || !router) co_return; // the navigator is gone
    if (std::get<0>(*removed).id == loginId) break;
  }
  co_await reloadAccounts();
}

Task<void> AccountSwitchController::addAccount(bool suspend) {
  co_await core::bindTo(this);
  // switchTo calls this with suspend false while its own busy_ is still set; testing busy() alone
  // would refuse that call.
  if (busy() && suspend) co_return;
  busy_ = true;
  if (suspend && auth_ && auth_->isLoggedIn()) co_await auth_->suspendForAccountAdd();
  co_await reloadAccounts();
  // Cleared before the login screen opens, since the wait there lasts as long as the user stays on
  // it.
  busy_ = false;
  co_await openLoginAndWait();
}

Task<void> AccountSwitchController::switchTo(SavedAccount account) {
  co_await core::bindTo(this);
  if (busy() || isCurrent(account) || !auth_) co_return;
  if (isExpired(account)) {
    core::requestToast(i18n::tr(u"account_switch_need_relogin"));
    // busy_ is not set yet at this point, so the guard in addAccount lets the call through.
    co_await addAccount(true);
    co_return;
  }
  busy_ = true;
  const AccountSwitchOutcome outcome = co_await auth_->switchToSavedAccount(account.userId);
  switch (outcome) {
  case AccountSwitchOutcome::success: {
    // The stack goes, and this controller with it.
    const QPointer<AccountSwitchController> self(this);
    if (core::Router* router = core::Router::root())
      router->offAllNamed(QString::fromLatin1(kHomeRoute));
    if (!self) co_return;
    break;
  }
  case AccountSwitchOutcome::needLogin:
    core::requestToast(i18n::tr(u"account_switch_need_relogin"));
    co_await reloadAccounts();
    co_await addAccount(false);
    break;
  case AccountSwitchOutcome::failed:
    core::requestToast(i18n::tr(u"account_switch_failed"));
    co_await reloadAccounts();
    break;
  }
  busy_ = false;
}

Task<void> AccountSwitchController::confirmRemove(SavedAccount account) {
  co_await core::bindTo(this);
  if (busy() || !confirmRemoval_) co_return;
  const QString message = isCurrent(account) ? i18n::tr(u"account_switch_remove_current_message")
                                             : i18n::tr(u"account_switch_remove_message");
  Task<bool> asking = confirmRemoval_(i18n::tr(u"account_switch_remove_title"), message,
                                      i18n::tr(u"account_switch_remove_confirm"));
  // busy_ stays false while the question is open, so removeAccount tests it again after the
  // answer.
  const bool confirmed = co_await asking;
  if (confirmed) co_await removeAccount(account);
}

Task<void> AccountSwitchController::removeAccount(SavedAccount account) {
  co_await core::bindTo(this);
  if (busy() || !auth_) co_return;
  // isCurrent asks the live session, so the answer is taken before the removal can change it.
  const bool current = isCurrent(account);
  busy_ = true;
  co_await auth_->removeSavedAccount(account.userId);
  if (current) {
    const QPointer<AccountSwitchController> self(this);
    if (core::Router* router = core::Router::root())
      router->offAllNamed(QString::fromLatin1(kLoginRoute));
    if (!self) co_return;
  } else {
    co_await reloadAccounts();
  }
  busy_ = false;
}

void AccountSwitchController::back() {
  if (busy()) return;
  core::Router* router = core::Router::root();
  if (!router) return;
  if (auth_ && auth_->isLoggedIn())
    router->pop();
  else
    router->offAllNamed(QString::fromLatin1(kLoginRoute));
}

} // namespace yorb::auth
