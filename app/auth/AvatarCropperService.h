#pragma once

// AvatarCropperService: cuts a picked image into a square avatar. It reads the file, shows the
// crop dialog over the given window (the user interface installs it) and gives the 512 x 512 PNG
// the dialog rendered, or the picked bytes when there is no window or the rendering failed.
// Agent avatars use it too.

#include "core/async/Outcome.h"
#include "core/async/Task.h"
#include "core/i18n/AppLocale.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

namespace yorb::auth {

struct AvatarCropResult {
  QByteArray bytes; // never empty
};

struct AvatarCropTexts {
  QString title;
  QString hint;
  QString zoom;
  QString zoomOut;
  QString zoomIn;
  QString cancel;
  QString save;

  // The texts of the locale's table, else of en_US, else the keys. `readTable` gives a table's
  // entries by its key ("zh_CN", "en_US", ...); by default the bundled translation assets.
  using TableReader = std::function<QHash<QString, QString>(const QString& localeKey)>;
  static AvatarCropTexts resolve(const i18n::AppLocale& locale, const TableReader& readTable = {});
};

// "zh_CN" for every Chinese locale; else the language code, followed by "_" and the upper-case
// country code when there is one.
QString avatarCropLocaleKey(const i18n::AppLocale& locale);

// The URL with its query parameter `v` set to the version (an older `v` replaced, the other
// parameters kept); trimmed and otherwise unchanged for a version below 1.
QString appendVersionQuery(const QString& url, qint64 version);

class AvatarCropperService : public QObject {
  Q_OBJECT
public:
  // Shows the crop dialog over `context` with the picked bytes; gives the bytes it closed with,
  // none when cancelled.
  using DialogPresenter = std::function<core::Task<std::optional<QByteArray>>(
      QByteArray picked, AvatarCropTexts texts, QObject* context)>;

  explicit AvatarCropperService(QObject* parent = nullptr) : QObject(parent) {}

  static void setDialogPresenter(DialogPresenter presenter);

  // None when the file is empty, the context has gone, or the user cancelled. A failure when
  // the file cannot be read (callers show `profile_avatar_crop_failed`). Without a context no
  // dialog is shown and the picked bytes are the result.
  core::Task<core::Outcome<std::optional<AvatarCropResult>>>
  cropAvatarImage(QString path, std::optional<QPointer<QObject>> context = std::nullopt);
};

} // namespace yorb::auth
