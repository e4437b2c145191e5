#include "chat/composer/ui/HardwareFacade.h"

#include "chat/composer/AttachmentSources.h"
#include "chat/composer/ui/ChatImageEditor.h"
#include "core/async/Awaiters.h"
#include "core/log/Log.h"
#include "media/MediaBackend.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>
#include <QUuid>

namespace yorb::chat {

namespace {

constexpr int kShotLimitMs = 10000;

void logError(const QString& error) {
  core::writeLog(QStringLiteral("HardwareFacade error: ") + error);
}

// The folder a picker opens in. A standard folder the system never made would be taken by the
// dialog as a file name to open; the home folder stands in for it.
QString home(QStandardPaths::StandardLocation location) {
  const QString folder = QStandardPaths::writableLocation(location);
  return !folder.isEmpty() && QDir(folder).exists() ? folder : QDir::homePath();
}

// One still of the default camera, saved to a temporary file; finished() carries its path, or
// an empty text after an error or the time limit.
class CameraShot : public QObject {
  Q_OBJECT
public:
  explicit CameraShot(media::MediaBackend& backend) {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    const QString path = QDir(folder).filePath(QStringLiteral("yorb_camera_") +
                                               QUuid::createUuid().toString(QUuid::WithoutBraces) +
                                               QStringLiteral(".jpg"));
    media::StillCamera::Handlers handlers;
    handlers.saved = [this](const QString& saved) { finish(saved); };
    handlers.error = [this](const QString& error) { fail(error); };
    camera_ = backend.openStillCamera(path, std::move(handlers));
    QTimer::singleShot(kShotLimitMs, this, [this] { fail(QStringLiteral("camera timed out")); });
  }
  void start() { camera_->start(); }

Q_SIGNALS:
  void finished(const QString& path);

private:
  void fail(const QString& error) {
    logError(error);
    finish(QString());
  }
  void finish(const QString& path) {
    if (done_) return;
    done_ = true;
    camera_->stop();
    Q_EMIT finished(path);
  }

  std::unique_ptr<media::StillCamera> camera_;
  bool done_ = false;
};

} // namespace

bool HardwareFacade::hasCamera() {
  // Without the media module no camera can be used: none is offered.
  media::MediaBackend* backend = media::mediaBackend();
  return backend && backend->hasCamera();
}

core::Task<std::optional<QString>> HardwareFacade::pickImage(bool camera, QWidget* parent) {
  if (camera) {
    QString failure;
    media::MediaBackend* backend = media::mediaBackend(&failure);
    if (!backend || !backend->hasCamera()) {
      logError(backend ? QStringLiteral("no camera") : failure);
      co_return std::nullopt;
    }
    auto* shot = new CameraShot(*backend);
    QPointer<CameraShot> alive(shot);
    auto waiting = core::awaitSignal(shot, &CameraShot::finished);
    // Started from the event loop, so that nothing it reports can come before the wait.
    QTimer::singleShot(0, shot, [shot] { shot->start(); });
    const std::optional<QString> path = co_await std::move(waiting);
    if (alive) alive->deleteLater();
    if (!path || path->isEmpty()) co_return std::nullopt;
    co_return *path;
  }
  const QString path = QFileDialog::getOpenFileName(
      parent, QString(), home(QStandardPaths::PicturesLocation),
      QStringLiteral("Images (*.png *.jpg *.jpeg *.gif *.webp *.bmp *.heic)"));
  if (path.isEmpty()) co_return std::nullopt;
  co_return path;
}

namespace {

QString patternOf(const QStringList& extensions) {
  QStringList patterns;
  for (const QString& ext : extensions)
    patterns << QStringLiteral("*.") + ext;
  return patterns.join(u' ');
}

QList<PickedFile> pickedFrom(const QStringList& paths) {
  QList<PickedFile> files;
  for (const QString& path : paths)
    files.append({QFileInfo(path).fileName(), path, {}});
  return files;
}

} // namespace

void HardwareFacade::installAttachmentSources() {
  AttachmentSources& sources = AttachmentSources::current();
  // Recording needs a recorder screen of its own that is not built: stills only.
  sources.canCapture = [](bool video) { return !video && hasCamera(); };
  sources.pickFiles = [](QStringList extensions) -> core::Task<QList<PickedFile>> {
    co_return pickedFrom(
        QFileDialog::getOpenFileNames(nullptr, QString(), home(QStandardPaths::DocumentsLocation),
                                      QStringLiteral("Files (%1)").arg(patternOf(extensions))));
  };
  sources.pickVideo = [](bool camera) -> core::Task<std::optional<PickedFile>> {
    if (camera) {
      core::writeLog(QStringLiteral("HardwareFacade video error: no video recorder here"));
      co_return std::nullopt;
    }
    const QString path = QFileDialog::getOpenFileName(
        nullptr, QString(), home(QStandardPaths::MoviesLocation),
        QStringLiteral("Videos (*.mp4 *.mov *.m4v *.webm *.mkv *.avi)"));
    if (path.isEmpty()) co_return std::nullopt;
    co_return PickedFile{QFileInfo(path).fileName(), path, {}};
  };
  sources.pickImages = [](bool camera) -> core::Task<QList<PickedFile>> {
    if (camera) {
      core::Task<std::optional<QString>> shooting = pickImage(true);
      const std::optional<QString> path = co_await shooting;
      if (!path) co_return {};
      co_return pickedFrom({*path});
    }
    co_return pickedFrom(QFileDialog::getOpenFileNames(
        nullptr, QString(), home(QStandardPaths::PicturesLocation),
        QStringLiteral("Images (*.png *.jpg *.jpeg *.gif *.webp *.bmp *.heic *.heif *.svg)")));
  };
  sources.editImage = [](EditedImageResult input) { return openChatImageEditor(std::move(input)); };
  // The desktop grants at once without asking.
  sources.ensurePermissions = [](QList<DevicePermission>) -> core::Task<bool> { co_return true; };
}

} // namespace yorb::chat

#include "HardwareFacade.moc"
