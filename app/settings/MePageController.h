#pragma once

// MePageController: the controller of the me page, the fifth home tab. It runs the own profile's
// edit dialog and its save (profile first, then the username, each only when it changed) and the
// avatar change (pick, crop, upload, then the avatar's version bumped so that it is fetched anew).
// The dialogs and the picker belong to the user interface, which installs them as the surface.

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
};

class MePageController : public QObject {
  Q_OBJECT
public:
  explicit MePageController(core::ServiceRegistry& registry, QObject* parent = nullptr);
  ~MePageController() override;

  // The surface every controller uses unless it is given its own.
  static void setDefaultSurface(MePageSurface surface);
  void setSurface(MePageSurface surface) { surface_ = std::move(surface); }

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

private:
  QPointer<auth::AuthService> auth_;
  QPointer<auth::AvatarCropperService> cropper_;
  std::optional<MePageSurface> surface_;
  QProperty<bool> savingProfile_{false};
  QProperty<bool> uploadingAvatar_{false};
  QProperty<qint64> avatarVersion_{0};

  const MePageSurface& surface() const;
};

// The name the upload gives the picture: the last "/"-separated part of the picked path, else
// "avatar.jpg" when that is blank.
QString avatarFileNameFor(const QString& pickedPath);

// The text of a failed profile save: `profile_edit_session_expired` for a 401 (status or code),
// else the result's message, else the fallback.
QString profileFailureText(const QString& message, qint64 code, int httpStatus,
                           const QString& fallback);

} // namespace yorb::settings
