#pragma once

// MePageController: the controller of the me page, the fifth home tab. It runs the own profile's
// edit dialog and its save (profile first, then the username, each only when it changed), the
// avatar change (pick, crop, upload, then the avatar's version bumped so that it is fetched anew),
// the avatar preview, the own QR card and the log-out. The dialogs and the picker belong to the
// user interface, which installs them as the surface.

#include "core/async/Task.h"
#include "records/AuthUser.h"

#include <QObject>
#include <QPointer>
#include <QProperty>
#include <QRegularExpression>
#include <QString>

#include <functional>
#include <optional>

namespace yorb::core {
class ServiceRegistry;
}

namespace yorb::auth {
class AuthService;
class AvatarCropperService;
} // namespace yorb::auth

namespace yorb::settings {

class MePageController;

// What the controller needs of the screens; a missing function does nothing (or gives nothing).
struct MePageSurface {
  // Shows the edit dialog for the user; completes when it has closed.
  std::function<core::Task<void>(MePageController&, auth::AuthUser)> showEditProfile;
  std::function<void()> closeProfileDialog;
  // Closes the avatar preview, offers the sources; true for the camera, none when dismissed.
  std::function<core::Task<std::optional<bool>>()> chooseAvatarSource;
  // One picked image file; none when cancelled or refused.
  std::function<core::Task<std::optional<QString>>(bool camera)> pickImage;
  // The window the crop dialog opens over; null without one.
  std::function<QObject*()> windowContext;
  // The clock of the avatar version, in ms.
  std::function<qint64()> nowMs;
  // Opens the avatar preview of the controller; completes when it has closed.
  std::function<core::Task<void>(MePageController&)> showAvatarDialog;
  // Asks whether to log out and does it; true when the user confirmed.
  std::function<core::Task<bool>()> confirmLogout;
};

// The avatar preview's insets and the avatar's side for a window of logical size W x H: W x 0.02
// within 8..20 at the sides, H x 0.08 within 40..96 above and below, and W less both side insets
// less 40 within 220..420.
struct AvatarDialogGeometry {
  qreal horizontalInset = 0;
  qreal verticalInset = 0;
  qreal avatarSide = 0;
};
AvatarDialogGeometry avatarDialogGeometry(qreal width, qreal height);

// What the profile header shows of the signed-in user (none: nobody is signed in).
struct MeHeaderTexts {
  QString name;           // the nickname, else `profile_default_nickname`
  QString handle;         // "@" and the username
  QString email;          // "--" when blank
  QString introduction;   // trimmed; empty hides the line
  QString rawAvatarUrl;   // trimmed; empty shows the letter avatar
  QString avatarColorKey; // the trimmed user id: the letter avatar's colour in chats as well
};
MeHeaderTexts meHeaderTexts(const std::optional<auth::AuthUser>& user);

// The letter the avatar preview shows for a nickname: from the trimmed nickname, "U" when blank.
QString avatarPreviewName(const QString& nickname);

class MePageController : public QObject {
  Q_OBJECT
public:
  explicit MePageController(core::ServiceRegistry& registry, QObject* parent = nullptr);
  ~MePageController() override;

  // The surface every controller uses unless it is given its own.
  static void setDefaultSurface(MePageSurface surface);
  void setSurface(MePageSurface surface) { surface_ = std::move(surface); }
  // The controller's own surface, else the default one.
  const MePageSurface& surface() const;

  // 4 to 20 ASCII letters, digits or underscores.
  static const QRegularExpression& usernamePattern();

  auth::AuthService* authService() const;
  auth::AvatarCropperService* avatarCropper() const;

  bool isSavingProfile() const { return savingProfile_.value(); }
  bool isUploadingAvatar() const { return uploadingAvatar_.value(); }
  qint64 avatarVersion() const { return avatarVersion_.value(); }
  QBindable<bool> bindableSavingProfile() { return &savingProfile_; }
  QBindable<bool> bindableUploadingAvatar() { return &uploadingAvatar_; }
  QBindable<qint64> bindableAvatarVersion() { return &avatarVersion_; }

  core::Task<void> editProfile();
  core::Task<void> saveProfile(QString nickname, QString introduction, QString username);
  void closeProfileDialog();
  core::Task<void> chooseAvatarSource();
  core::Task<void> changeAvatar(bool camera);
  core::Task<void> refreshProfileAfterAvatar();
  void bumpAvatarVersion();

  // The page's first look at the controller: loads the profile once when there is no user or
  // the user's e-mail is blank (the sign-in reply may carry none).
  void onReady();
  core::Task<void> ensureUserProfile();
  // The display URL of a raw avatar URL: trimmed, with the current avatar version.
  QString avatarUrl(const QString& raw) const;
  core::Task<void> showAvatarDialog();

  // The QR actions object of the home route; without it the own QR card does not open.
  void setQrActions(QObject* actions) { qrActions_ = actions; }
  bool hasQrActions() const { return !qrActions_.isNull(); }
  void openMyQrCard();
  core::Task<bool> confirmLogout();

private:
  QPointer<auth::AuthService> auth_;
  QPointer<auth::AvatarCropperService> cropper_;
  QPointer<QObject> qrActions_;
  bool ready_ = false;
  std::optional<MePageSurface> surface_;
  QProperty<bool> savingProfile_{false};
  QProperty<bool> uploadingAvatar_{false};
  QProperty<qint64> avatarVersion_{0};
};

// The name the upload gives the picture: the last "/"-separated part of the picked path, else
// "avatar.jpg" when that is blank.
QString avatarFileNameFor(const QString& pickedPath);

// The text of a failed profile save: `profile_edit_session_expired` for a 401 (status or code),
// else the result's message, else the fallback.
QString profileFailureText(const QString& message, qint64 code, int httpStatus,
                           const QString& fallback);

} // namespace yorb::settings
