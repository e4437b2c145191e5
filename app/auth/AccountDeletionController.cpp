#include "auth/AccountDeletionController.h"

#include "auth/AuthService.h"
#include "core/i18n/Translations.h"
#include "core/routes/RootRouteNavigator.h"
#include "core/text/TextTrim.h"
#include "core/toast/ToastSink.h"

namespace yorb::auth {

using core::Task;

AccountDeletionController::AccountDeletionController(AuthService* auth, QObject* parent)
    : QObject(parent), auth_(auth),
      resetToLogin_([] { core::RootRouteNavigator::resetToLogin(); }) {
  const std::optional<AuthUser> user = auth ? auth->user() : std::nullopt;
  const QString name = user ? text::trimmed(user->username) : QString();
  word_ = name.isEmpty() ? QString::fromLatin1(kDeletionFallbackWord) : name;
}

Task<bool> AccountDeletionController::confirm(QString typed) {
  co_await core::bindTo(this);
  if (busy_.value()) co_return false;
  if (text::trimmed(typed) != word_) {
    core::requestToast(i18n::tr(u"account_delete_confirmation_mismatch"), true);
    co_return false;
  }
  busy_ = true;
  using Result = http::ApiResult<>;
  Task<Result> deleting = auth_ ? auth_->deleteAccount() : Task<Result>();
  Result result = co_await deleting;
  if (!deleting.isValid() || deleting.hasFailed()) result = Result::failure(QString());
  busy_ = false;
  if (!result.success) {
    core::requestToast(
        result.message.isEmpty() ? i18n::tr(u"account_delete_failed") : result.message, true);
    co_return false;
  }
  if (closeDialog_) closeDialog_();
  core::requestToast(i18n::tr(u"account_delete_success"), false);
  if (resetToLogin_) resetToLogin_();
  co_return true;
}

} // namespace yorb::auth
