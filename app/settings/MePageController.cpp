/*
 * Runs the me page's actions as coroutines that join the surface's dialogs to the account
 * requests. Each action looks up its dialog or picker through surface() and skips that step when
 * the function is missing, so a surface has to be installed before the actions can show anything.
 * The user and the requests come from the auth service, which is checked for null because it may
 * be unregistered or already destroyed. The two busy flags turn away a second save or upload, and
 * the avatar version flows into the URLs that avatarUrl() builds.
 */
#include "settings/MePageController.h"

#include "auth/AccountRequests.h"
#include "auth/AuthService.h"
#include "auth/AvatarCropperService.h"
#include "core/i18n/Translations.h"
#include "core/registry/ServiceRegistry.h"
#include "core/routes/Router.h"
#include "core/text/TextTrim.h"
#include "core/toast/ToastSink.h"

#include <QDateTime>

#include <algorithm>

namespace yorb::settings {

using core::Task;
using Result = http::ApiResult<>;

namespace {

// One instance shared by the controllers without a surface of their own. It is looked up on each
// call, so setDefaultSurface also reaches controllers that already exist.
MePageSurface& defaultSurface() {
  static MePageSurface surface;
  return surface;
}

void errorToast(const QString& text) {
  core::requestToast(text, true);
}

} // namespace

QString profileFailureText(const QString& message, qint64 code, int httpStatus,
                           const QString& fallback) {
  // The 401 is looked for in both places and wins over any message: status 200 with code 401 still
  // gives the expired-session text.
  if (httpStatus == 401 || code == 401) return i18n::tr(u"profile_edit_session_expired");
  return message.isEmpty() ? fallback : message;
}

QString avatarFileNameFor(const QString& pickedPath) {
  // "/tmp/cat.png" gives "cat.png"; "/tmp/" ends in an empty part and gives "avatar.jpg".
  const QString last = pickedPath.section(QLatin1Char('/'), -1);
  return text::isBlank(last) ? QStringLiteral("avatar.jpg") : last;
}

AvatarDialogGeometry avatarDialogGeometry(qreal width, qreal height) {
  AvatarDialogGeometry geometry;
  // A 400 x 800 window gives insets of 8 and 64 and an avatar side of 400 - 16 - 40 = 344. At a
  // width of 1000 the side inset stops at 20, and the side, 920 by the sum, stops at 420.
  geometry.horizontalInset = std::clamp(width * 0.02, 8.0, 20.0);
  geometry.verticalInset = std::clamp(height * 0.08, 40.0, 96.0);
  geometry.avatarSide = std::clamp(width - 2 * geometry.horizontalInset - 40, 220.0, 420.0);
  return geometry;
}

MeHeaderTexts meHeaderTexts(const std::optional<auth::AuthUser>& user) {
  MeHeaderTexts texts;
  texts.name = user ? user->nickname : i18n::tr(u"profile_default_nickname");
  texts.handle = QStringLiteral("@") + (user ? user->username : QString());
  const QString email = user ? text::trimmed(user->email) : QString();
  texts.email = email.isEmpty() ? QStringLiteral("--") : email;
  texts.introduction = user ? text::trimmed(user->introduction) : QString();
  texts.rawAvatarUrl = user ? text::trimmed(user->avatarUrl.value_or(QString())) : QString();
  texts.avatarColorKey = user ? text::trimmed(user->id) : QString();
  return texts;
}

QString avatarPreviewName(const QString& nickname) {
  // The whole trimmed nickname is returned, not just its first letter.
  const QString name = text::trimmed(nickname);
  return name.isEmpty() ? QStringLiteral("U") : name;
}

MePageController::MePageController(core::ServiceRegistry& registry, QObject* parent)
    : QObject(parent), auth_(registry.find<auth::AuthService>()),
      cropper_(registry.find<auth::AvatarCropperService>()) {}

MePageController::~MePageController() = default;

auth::AuthService* MePageController::authService() const {
  return auth_;
}

auth::AvatarCropperService* MePageController::avatarCropper() const {
  return cropper_;
}

void MePageController::setDefaultSurface(MePageSurface surface) {
  defaultSurface() = std::move(surface);
}

const MePageSurface& MePageController::surface() const {
  return surface_ ? *surface_ : defaultSurface();
}

// Built on the first call and then reused. "user_01" matches, "abc" is too short and "user-01"
// fails on the hyphen.
const QRegularExpression& MePageController::usernamePattern() {
  // "^[a-zA-Z0-9_]{4,20}$" with the dollar at the very end only: PCRE's "$" would also accept a
  // final line break.
  static const QRegularExpression pattern(
      QRegularExpression::anchoredPattern(QStringLiteral("[a-zA-Z0-9_]{4,20}")));
  return pattern;
}

Task<void> MePageController::editProfile() {
  co_await core::bindTo(this);
  const std::optional<auth::AuthUser> user = auth_ ? auth_->user() : std::nullopt;
  if (!user) {
    errorToast(i18n::tr(u"common_error"));
    co_return;
  }
  // saveProfile returns at once while this is set, so it has to be clear before the dialog offers
  // a save.
  savingProfile_ = false;
  if (surface().showEditProfile) {
    Task<void> shown = surface().showEditProfile(*this, *user);
    co_await shown;
  }
  savingProfile_ = false;
}

void MePageController::closeProfileDialog() {
  if (surface().closeProfileDialog) surface().closeProfileDialog();
}

Task<void> MePageController::saveProfile(QString nickname, QString introduction, QString username) {
  co_await core::bindTo(this);
  if (savingProfile_.value()) co_return;
  const QString name = text::trimmed(nickname);
  const QString intro = auth::normalizedIntroduction(introduction);
  const QString handle = text::trimmed(username);
  if (name.isEmpty()) {
    errorToast(i18n::tr(u"profile_edit_nickname_required"));
    co_return;
  }
  const std::optional<auth::AuthUser> user = auth_ ? auth_->user() : std::nullopt;
  if (!user) {
    errorToast(i18n::tr(u"common_error"));
    co_return;
  }
  // Both sides are trimmed, so stray spaces around an unchanged name do not count as a change.
  const bool usernameChanged = handle != text::trimmed(user->username);
  if (usernameChanged) {
    // Both username checks run before the first request, so a name refused here leaves the
    // nickname and introduction unsent too. They apply to a changed name only: an existing
    // username outside the pattern does not block other edits.
    if (user->usernameModified) {
      errorToast(i18n::tr(u"profile_edit_username_tip_used"));
      co_return;
    }
    if (!usernamePattern().match(handle).hasMatch()) {
      errorToast(i18n::tr(u"profile_edit_username_rule"));
      co_return;
    }
  }
  const bool profileChanged =
      name != text::trimmed(user->nickname) || intro != text::trimmed(user->introduction);
  // Nothing to save counts as done: the dialog closes without a request or a toast.
  if (!profileChanged && !usernameChanged) {
    closeProfileDialog();
    co_return;
  }
  // Set only after the checks have passed; each return below has to clear it, or later saves would
  // be ignored.
  savingProfile_ = true;
  if (profileChanged) {
    Task<Result> saving = auth_ ? auth::updateProfileRequest(*auth_, intro, name) : Task<Result>();
    Result result = co_await saving;
    // A missing service or a task that failed becomes an ordinary failure with an empty message,
    // which makes profileFailureText choose the fallback.
    if (!saving.isValid() || saving.hasFailed()) result = Result::failure(QString());
    if (!result.success) {
      savingProfile_ = false;
      errorToast(profileFailureText(result.message, result.code, result.httpStatus,
                                    i18n::tr(u"profile_edit_update_failed")));
      co_return;
    }
  }
  if (usernameChanged) {
    // The service is tested again because it may have gone away while the profile request was
    // awaited.
    Task<Result> saving = auth_ ? auth::updateUsernameRequest(*auth_, handle) : Task<Result>();
    Result result = co_await saving;
    if (!saving.isValid() || saving.hasFailed()) result = Result::failure(QString());
    if (!result.success) {
      savingProfile_ = false;
      const QString text = profileFailureText(result.message, result.code, result.httpStatus,
                                              i18n::tr(u"profile_edit_username_update_failed"));
      // The profile part is already stored by now and is not rolled back. If the nickname was
      // saved and the username refused, the toast says that part of it succeeded and carries the
      // reason as its detail.
      errorToast(profileChanged
                     ? i18n::tr(u"profile_edit_partial_success", {{QStringLiteral("detail"), text}})
                     : text);
      co_return;
    }
  }
  savingProfile_ = false;
  closeProfileDialog();
  core::requestToast(i18n::tr(u"common_save_success"), false);
}

Task<void> MePageController::chooseAvatarSource() {
  co_await core::bindTo(this);
  if (!surface().chooseAvatarSource) co_return;
  Task<std::optional<bool>> choosing = surface().chooseAvatarSource();
  const std::optional<bool> camera = co_await choosing;
  // The test is for an answer, not for its value: false is a choice too, the source other than the
  // camera.
  if (camera) co_await changeAvatar(*camera);
}

Task<void> MePageController::changeAvatar(bool camera) {
  co_await core::bindTo(this);
  if (uploadingAvatar_.value()) co_return;
  if (!surface().pickImage) co_return;
  Task<std::optional<QString>> picking = surface().pickImage(camera);
  const std::optional<QString> picked = co_await picking;
  if (!picked || picked->isEmpty()) co_return;
  const QString path = *picked;
  // The QPointer turns null if the window is destroyed while the crop is still running.
  std::optional<QPointer<QObject>> context;
  if (surface().windowContext) context = QPointer<QObject>(surface().windowContext());
  std::optional<auth::AvatarCropResult> cropped;
  if (cropper_) {
    Task<core::Outcome<std::optional<auth::AvatarCropResult>>> cropping =
        cropper_->cropAvatarImage(path, context);
    const core::Outcome<std::optional<auth::AvatarCropResult>> outcome = co_await cropping;
    if (!outcome.ok()) {
      errorToast(i18n::tr(u"profile_avatar_crop_failed"));
      co_return;
    }
    cropped = outcome.value();
  } else {
    // Without a registered cropper a local one does the work; it lives in the coroutine's frame,
    // so it outlasts the await. It is given no window.
    auth::AvatarCropperService fallback;
    const core::Outcome<std::optional<auth::AvatarCropResult>> outcome =
        co_await fallback.cropAvatarImage(path);
    if (!outcome.ok()) {
      errorToast(i18n::tr(u"profile_avatar_crop_failed"));
      co_return;
    }
    cropped = outcome.value();
  }
  // A crop that succeeded without a result ends quietly, unlike a failed one, which shows a toast.
  if (!cropped) co_return;
  uploadingAvatar_ = true;
  // The name comes from the picked file, while the bytes sent are the cropped ones.
  const QString fileName = avatarFileNameFor(path);
  using UrlResult = http::ApiResult<QString>;
  Task<UrlResult> uploading =
      auth_ ? auth::uploadAvatarRequest(*auth_, cropped->bytes, fileName) : Task<UrlResult>();
  const UrlResult result = co_await uploading;
  // The task's own state is tested first, since the result says nothing useful when the request
  // never ran or failed inside.
  if (!uploading.isValid() || uploading.hasFailed()) {
    errorToast(i18n::tr(u"profile_avatar_upload_failed"));
  } else if (result.success) {
    // The first bump changes the avatar URL at once. The profile reload is not awaited, so the
    // success toast does not depend on it, and it bumps the version again when it succeeds.
    bumpAvatarVersion();
    refreshProfileAfterAvatar();
    core::requestToast(i18n::tr(u"profile_avatar_upload_success"), false);
  } else {
    errorToast(result.message.isEmpty() ? i18n::tr(u"profile_avatar_upload_failed")
                                        : result.message);
  }
  uploadingAvatar_ = false;
}

Task<void> MePageController::refreshProfileAfterAvatar() {
  co_await core::bindTo(this);
  if (!auth_) co_return;
  Task<http::ApiResult<auth::AuthUser>> loading = auth_->loadCurrentProfile();
  const http::ApiResult<auth::AuthUser> result = co_await loading;
  // By now the user record may hold a new avatar URL; after a failed load the version from the
  // upload stays.
  if (result.success) bumpAvatarVersion();
}

void MePageController::bumpAvatarVersion() {
  // Milliseconds, so that two changes within one second still load different URLs.
  avatarVersion_ = surface().nowMs ? surface().nowMs() : QDateTime::currentMSecsSinceEpoch();
}

void MePageController::onReady() {
  // Later calls do nothing, even if the first load failed.
  if (ready_) return;
  ready_ = true;
  ensureUserProfile();
}

Task<void> MePageController::ensureUserProfile() {
  co_await core::bindTo(this);
  if (!auth_) co_return;
  const std::optional<auth::AuthUser> user = auth_->user();
  if (user && !text::isBlank(user->email)) co_return;
  // A failed load leaves the header with what the user record holds.
  Task<http::ApiResult<auth::AuthUser>> loading = auth_->loadCurrentProfile();
  co_await loading;
}

QString MePageController::avatarUrl(const QString& raw) const {
  // Reading the version through its property lets a binding that calls this run again after a
  // bump.
  return auth::appendVersionQuery(text::trimmed(raw), avatarVersion_.value());
}

Task<void> MePageController::showAvatarDialog() {
  co_await core::bindTo(this);
  if (!surface().showAvatarDialog) co_return;
  Task<void> shown = surface().showAvatarDialog(*this);
  co_await shown;
}

void MePageController::openMyQrCard() {
  // The pointer is null when no actions object was set and also once the one that was set has been
  // destroyed.
  if (!qrActions_) {
    errorToast(i18n::tr(u"common_unknown_error"));
    return;
  }
  if (core::Router* router = core::Router::root()) router->toNamed(QStringLiteral("/my-qr"));
}

Task<bool> MePageController::confirmLogout() {
  co_await core::bindTo(this);
  // A missing dialog answers like a refusal. The log-out itself is done by the surface; only its
  // answer is passed on here.
  if (!surface().confirmLogout) co_return false;
  Task<bool> asking = surface().confirmLogout();
  co_return co_await asking;
}

} // namespace yorb::settings
