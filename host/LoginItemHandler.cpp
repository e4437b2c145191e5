/*
 * Keeps the login item as one desktop file in the autostart folder and answers the channel calls
 * that read or change it. A call is matched by method name, its argument is checked, and the work
 * goes to the registry passed in. No state is cached: the file itself is the setting, so each
 * query reads it again.
 */
#include "LoginItemHandler.h"

#include "core/HostInterface.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>
#include <QVariantMap>
#include <QtDebug>

namespace yorb::host {

XdgAutostartRegistry::XdgAutostartRegistry(QString executablePath, QString autostartDir)
    : executablePath_(std::move(executablePath)), autostartDir_(std::move(autostartDir)) {
  if (autostartDir_.isEmpty()) {
    autostartDir_ = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                    QStringLiteral("/autostart");
  }
}

QString XdgAutostartRegistry::entryPath() const {
  return autostartDir_ + QStringLiteral("/yorb.desktop");
}

bool XdgAutostartRegistry::isEnabled() const {
  QFile file(entryPath());
  if (!file.open(QIODevice::ReadOnly)) return false;
  // An entry that another tool switched off stays registered but does not run.
  const QByteArray text = file.readAll();
  // The leading newline ties each key to the start of a line, so the same text inside another
  // value does not count.
  return !text.contains("\nHidden=true") && !text.contains("\nX-GNOME-Autostart-enabled=false");
}

bool XdgAutostartRegistry::setEnabled(bool enabled) {
  if (!enabled) {
    // An entry that is already absent counts as switched off, so disabling twice succeeds both
    // times.
    return !QFile::exists(entryPath()) || QFile::remove(entryPath());
  }
  if (!QDir().mkpath(autostartDir_)) return false;
  // QSaveFile replaces the entry only on commit, so a failed write leaves the old one whole and
  // returns false. Enabling also overwrites an entry that was marked hidden.
  QSaveFile file(entryPath());
  if (!file.open(QIODevice::WriteOnly)) return false;
  QString exec = executablePath_;
  exec.replace(QLatin1Char('"'), QStringLiteral("\\\""));
  const QString entry = QStringLiteral(
                            "[Desktop Entry]\nType=Application\nName=Yorb\nExec=\"%1\"\n"
                            "X-GNOME-Autostart-enabled=true\n")
                            .arg(exec);
  file.write(entry.toUtf8());
  return file.commit();
}

MethodResult handleLoginItemCall(LoginItemRegistry& registry, const MethodCall& call) {
  if (call.method == QLatin1String(kLoginItemIsEnabledMethod)) {
    return MethodResult::success(registry.isEnabled());
  }
  if (call.method != QLatin1String(kLoginItemSetEnabledMethod)) {
    return MethodResult::notImplemented();
  }
  if (!call.arguments.isValid() || call.arguments.isNull() ||
      call.arguments.typeId() != QMetaType::QVariantMap) {
    // Arguments that are null or not a map change nothing and still succeed; only a map without a
    // boolean value is an error.
    return MethodResult::success();
  }
  const QVariantMap map = call.arguments.toMap();
  const QVariant value = map.value(QString::fromLatin1(kLoginItemEnabledKey));
  if (!value.isValid() || value.typeId() != QMetaType::Bool) {
    return MethodResult::error(QStringLiteral("invalid_arguments"),
                               QStringLiteral("Expected a boolean '%1' argument")
                                   .arg(QString::fromLatin1(kLoginItemEnabledKey)));
  }
  if (!registry.setEnabled(value.toBool())) {
    // A refusal is only logged, so a caller that needs the real state has to query it afterwards.
    qWarning() << "Failed to update the login item; enabled=" << value.toBool();
  }
  return MethodResult::success();
}

}  // namespace yorb::host
